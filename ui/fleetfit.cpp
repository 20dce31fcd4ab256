#include "ui/fleetfit.h"

#include "map/fitview.h"
#include "race/ship.h"
#include "ui/karte.h"
#include "ui/maphost.h"

#include <algorithm>

namespace {

// room for a boat's picture and label at the edge of the view
constexpr int kMarginPixels = 40;

} // namespace

FleetFit::FleetFit(Karte* karte, QObject* parent) : QObject(parent), m_karte(karte) { }

bool FleetFit::fit()
{
    if (!m_regatta)
        return false;
    QVector<GeoPoint> points;
    for (const Ship* ship : std::as_const(m_regatta->ships())) {
        if (ship->show && ship->hasFixes && ship->fixCount > 0 && ship->current)
            points.append(GeoPoint { ship->current->lat, ship->current->lng });
    }
    return show(points);
}

bool FleetFit::fitWholeRace()
{
    if (!m_regatta)
        return false;
    QVector<GeoPoint> points;
    const Course& course = m_regatta->courseLines();
    for (int k = 0; k < course.size(); ++k) {
        points.append({ course.gate(k).first.lat, course.gate(k).first.lng });
        points.append({ course.gate(k).second.lat, course.gate(k).second.lng });
    }
    // the corners of each track's extent span the same view as all of its fixes
    for (const Ship* ship : std::as_const(m_regatta->ships())) {
        if (!ship->show || ship->track.isEmpty())
            continue;
        GeoPoint low { 90.0, 180.0 };
        GeoPoint high { -90.0, -180.0 };
        for (const StoredFix& fix : ship->track.fixes()) {
            low = { std::min(low.lat, fix.lat), std::min(low.lng, fix.lng) };
            high = { std::max(high.lat, fix.lat), std::max(high.lng, fix.lng) };
        }
        points << low << high;
    }
    return show(points);
}

bool FleetFit::fitOpening()
{
    if (m_regatta && nowSeconds() > m_regatta->bis())
        return fitWholeRace();
    return fit();
}

bool FleetFit::show(const QVector<GeoPoint>& points)
{
    const std::optional<ViewFit> view = fitView(points, m_karte->viewport()->size(), kMarginPixels);
    if (!view)
        return false;
    m_karte->setZoom(view->zoom);
    m_karte->latitude = view->lat;
    m_karte->longitude = view->lng;
    m_karte->invalidate();
    if (m_karte->mainWindow())
        m_karte->mainWindow()->setZoomStatus(view->zoom);
    return true;
}

void FleetFit::raceChosen()
{
    fitOpening();
    // the first start fetches the positions boat by boat; the view follows until they are in
    m_pending = m_transfers > 0;
}

void FleetFit::updateDone()
{
    if (!m_pending)
        return;
    fitOpening();
    // the boats of the last answer reach the fleet after its transfer has finished
    if (m_transfers == 0)
        m_pending = false;
}

void FleetFit::transferFinished()
{
    m_transfers = std::max(0, m_transfers - 1);
}
