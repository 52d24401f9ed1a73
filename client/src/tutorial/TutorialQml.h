#pragma once

// Registers the tutorial's QML types (GuideLayer, Guide, GuideMask) under `import Zishi.Tutorial 1.0`.
// Call once before the first scene is compiled.
class TutorialQml
{
  public:
    static void RegisterTypes();
};
