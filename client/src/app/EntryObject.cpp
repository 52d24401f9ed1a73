/*
 * Holds the one entry object pointer, null until a caller assigns it.
 */
#include "app/EntryObject.h"

EntryObject*& EntryObject::Current()
{
    static EntryObject* current = nullptr;
    return current;
}
