#pragma once

#include "framework/UIGroup.h"

#include <QPointer>

#include <QQuickItem>

namespace engine {
class DrawingLayer;
}

// Stacks a UI group's node: its drawing layer's order is depth × DepthFactor, and it fills its parent.
class UGuiGroupHelper : public fw::UIGroup::Helper
{
  public:
    static constexpr int DepthFactor = 10000;

    explicit UGuiGroupHelper(QQuickItem* groupNode);
    void SetDepth(int depth) override;
    int Depth() const { return m_Depth; }

  private:
    QPointer<engine::DrawingLayer> m_CachedCanvas;
    int m_Depth = 0;
};
