#pragma once

namespace engine {

// Registers the engine's QML types under "Zishi.Engine" 1.0: DrawingLayer, PointerArea
// (a PointerHandlerItem) and ImageItem. Safe to call more than once.
void RegisterQmlTypes();

} // namespace engine
