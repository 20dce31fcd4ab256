#pragma once

#include <QGraphicsScene>

// The map scene; its rectangle always equals the map view's viewport.
class Scheme : public QGraphicsScene {
    Q_OBJECT
public:
    using QGraphicsScene::QGraphicsScene;
};
