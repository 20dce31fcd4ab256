#pragma once

#include <QtGlobal>

// What the map view needs from the window that hosts it: preferences it reads, the
// status bar, the network indicator and the boat operations.
class MapHost {
public:
    virtual ~MapHost() = default;

    virtual bool mapDownloadsEnabled() const = 0; // the "load missing tiles" preference
    virtual bool isAnimating() const = 0;

    virtual void setNetLedOn() = 0;
    virtual void setNetLedOff() = 0;
    virtual void setXYStatus(int x, int y, qreal lat, qreal lng, int zoom) = 0;
    virtual void setZoomStatus(int zoom) = 0;
    virtual void advanceFrame() = 0;
    virtual void placeShips() = 0;
    virtual void stopFollowing() = 0;
    virtual void followShipAt(int x, int y) = 0;
};
