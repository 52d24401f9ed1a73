#pragma once

// Registers the UI's QML types (CommonButton, Loc, the Theme singleton) under `import Zishi.Ui 1.0`.
// Call once before any form is compiled.
class UiQml
{
  public:
    static void RegisterTypes();
};
