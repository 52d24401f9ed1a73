#pragma once

#include <QString>

#include <cstdint>

// Row ids of the UIForm data table, one enumerator per row named after the row's asset: the build
// writes them from the table (ui/UIFormList.inc), so a form is named once, there. Rows nobody opens
// keep their numbers.
enum class UIFormId : uint8_t {
    Undefined = 0,
#define ZISHI_UI_FORM(name, id) name = id,
#include "ui/UIFormList.inc"
#undef ZISHI_UI_FORM
};

// The enumerator's name, which is also the asset name of the form in the UIForm data table.
QString UIFormIdName(UIFormId id);
