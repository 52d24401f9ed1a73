#pragma once

#include "ui/UGuiComponent.h"

// A row copied from a template whose texts are all set when it is made; it has no behaviour.
class PlainRow : public UGuiComponent
{
};
