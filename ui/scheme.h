#pragma once

#include <QGraphicsScene>

// The map scene; its rectangle always equals the map view's viewport.
class Scheme : public QGraphicsScene {
    Q_OBJECT
public:
    using QGraphicsScene::QGraphicsScene;

protected:
    void dragMoveEvent(QGraphicsSceneDragDropEvent* event) override
    {
        QGraphicsScene::dragMoveEvent(event);
    }
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override
    {
        QGraphicsScene::mousePressEvent(event);
    }
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override
    {
        QGraphicsScene::mouseMoveEvent(event);
    }
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override
    {
        QGraphicsScene::mouseReleaseEvent(event);
    }
};
