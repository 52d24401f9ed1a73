#pragma once

#include "app/DRAssetRow.h"

// One row of the Entity data table (row class "Game.DREntity"): an id and an asset name.
class DREntity : public DRAssetRow
{
};
