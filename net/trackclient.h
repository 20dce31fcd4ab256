#pragma once

#include <QNetworkRequest>
#include <QString>

class QNetworkAccessManager;

enum class TrackRequestKind { Fleet, Position };

// Request attributes that travel with a tracking-server request (never transmitted).
inline constexpr auto kTagAttribute = QNetworkRequest::User; // fleet: event id; position: boat index
inline constexpr auto kEventAttribute = static_cast<QNetworkRequest::Attribute>(QNetworkRequest::User + 1);
inline constexpr auto kBoatAttribute = static_cast<QNetworkRequest::Attribute>(QNetworkRequest::User + 2);

// Full address of a tracking-server path under the configured base address.
QString trackingUrl(const QString& path);

// Builds a GET with the User-Agent header (and Track-Type for fleet and position
// requests) and the transfer time-out.
QNetworkRequest trackRequest(const QString& url);

// Sends a fleet or position request through the main window's manager and counts the
// indicator up. A fleet request then waits until its own reply was handled.
void sendTrackRequest(const QString& url, int tag, TrackRequestKind kind, int eventId = 0,
                      int boatId = 0);
