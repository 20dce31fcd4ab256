/*
 * Mirrors the first m_count columns of a main tree view in a child view that shares its model and
 * selection model. The constructor copies the main view's settings once, so the model must be set
 * there beforehand, and then ties scrolling, column widths, sorting and clicks together by
 * signals. Hidden columns, spans and expansion are not signalled here; follow() copies them and
 * has to be called after rows change. place() works out the overlay's geometry from the main
 * view's column widths.
 */
#include "ui/frozencolumns.h"

#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>

FrozenColumns::FrozenColumns(QTreeView* main, int count) : QTreeView(main), m_main(main), m_count(count)
{
    setModel(main->model());
    setSelectionModel(main->selectionModel());
    setFocusPolicy(Qt::NoFocus);
    setRootIsDecorated(main->rootIsDecorated());
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAlternatingRowColors(main->alternatingRowColors());
    setSelectionBehavior(main->selectionBehavior());
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(main->verticalScrollMode());
    setSortingEnabled(true);
    header()->setSectionResizeMode(QHeaderView::Fixed);
    header()->setStretchLastSection(false);
    header()->setSortIndicator(main->header()->sortIndicatorSection(),
                               main->header()->sortIndicatorOrder());
    // the main view's columns slide under this one by the pixel
    main->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);

    // The two scroll bars drive each other without looping, because setValue emits valueChanged
    // only when the value really changes.
    connect(main->verticalScrollBar(), &QScrollBar::valueChanged, verticalScrollBar(),
            &QScrollBar::setValue);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, main->verticalScrollBar(),
            &QScrollBar::setValue);
    connect(main->header(), &QHeaderView::sectionResized, this, [this](int column, int, int size) {
        if (column < m_count) {
            setColumnWidth(column, size);
            place();
        }
    });
    connect(main->header(), &QHeaderView::sortIndicatorChanged, this,
            [this](int column, Qt::SortOrder order) {
                // Sorting here sorts the main view, whose indicator then signals back; the
                // comparison ends that round trip.
                if (header()->sortIndicatorSection() != column
                    || header()->sortIndicatorOrder() != order)
                    header()->setSortIndicator(column, order);
            });
    connect(header(), &QHeaderView::sortIndicatorChanged, m_main,
            [this](int column, Qt::SortOrder order) { m_main->sortByColumn(column, order); });
    connect(this, &QTreeView::clicked, main, &QTreeView::clicked);
    // A resize of the visible area is delivered to the viewport, not to the view, so the filter
    // sits there.
    m_mainViewport = main->viewport();
    m_mainViewport->installEventFilter(this);
    follow();
}

void FrozenColumns::follow()
{
    const int columns = model() ? model()->columnCount() : 0;
    for (int column = 0; column < columns; ++column) {
        // With m_count 2 and five columns, 0 and 1 stay visible and 2 to 4 are hidden.
        setColumnHidden(column, column >= m_count);
        if (column < m_count)
            setColumnWidth(column, m_main->columnWidth(column));
    }
    const QModelIndex root = m_main->rootIndex();
    for (int row = 0; model() && row < model()->rowCount(root); ++row)
        setFirstColumnSpanned(row, root, m_main->isFirstColumnSpanned(row, root));
    expandAll();
    verticalScrollBar()->setValue(m_main->verticalScrollBar()->value());
    place();
}

void FrozenColumns::place()
{
    // Columns of 40 and 120 pixels with a frame of 1 give an overlay 162 pixels wide.
    int width = 0;
    for (int column = 0; column < m_count; ++column)
        width += m_main->columnWidth(column);
    const int frame = m_main->frameWidth();
    setGeometry(frame, frame, width + frameWidth() * 2,
                m_main->viewport()->height() + m_main->header()->height());
    setVisible(width > 0);
    raise();
}

bool FrozenColumns::eventFilter(QObject* watched, QEvent* event)
{
    // The event is only observed; the main viewport still gets its resize.
    if (watched == m_mainViewport && event->type() == QEvent::Resize)
        place();
    return QTreeView::eventFilter(watched, event);
}
