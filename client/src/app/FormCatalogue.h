#pragma once

#include "ui/UIFormId.h"

#include <any>
#include <functional>
#include <vector>

// The one table of the forms the system opens: the shell registers them from here, and so do the
// tests, so no form is known to one and forgotten by the other.
class FormCatalogue
{
  public:
    struct Entry
    {
        UIFormId id;
        // User data that opens the form as an empty screen of its kind (for the catalogue test).
        std::function<std::any()> sampleInput;
    };

    // Makes the UI manager create each form's class for its asset.
    static void RegisterAll();
    static const std::vector<Entry>& Entries();
};
