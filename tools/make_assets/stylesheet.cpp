#include "stylesheet.h"

QByteArray styleSheetText()
{
    // Only a few touches: styling check boxes, sliders or buttons here would replace
    // the platform's drawing of them as a whole.
    return QByteArrayLiteral(R"(/* Marivo application style sheet */

QLabel#uhrzeit {
    font-family: "DejaVu Sans Mono", "Consolas", "Courier New", monospace;
    font-size: 11pt;
    font-weight: bold;
    color: #1d3f66;
    background-color: #eef3f8;
    border: 1px solid #c3d1de;
    border-radius: 3px;
    padding: 2px 8px;
}

QLabel#danklabel {
    font-size: 8pt;
    color: #707780;
    padding: 0px 4px;
}

QStatusBar QLabel {
    padding: 0px 3px;
}

QGroupBox {
    border: 1px solid #c8d2dc;
    border-radius: 4px;
    margin-top: 1.3em;
    padding: 8px 6px 6px 6px;
}

QGroupBox::title {
    subcontrol-origin: margin;
    subcontrol-position: top left;
    left: 8px;
    padding: 0px 3px;
    color: #1d3f66;
}

QSplitter::handle:horizontal {
    background-color: #d6dee6;
    width: 4px;
}

QSplitter::handle:horizontal:hover {
    background-color: #9fb4c8;
}
)");
}
