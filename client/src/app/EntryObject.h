#pragma once

#include <vector>

class QObject;
class QQuickItem;
class BuiltinDataComponent;
class RpcComponent;
class GameDataComponent;
class ToastManagerComponent;

// What the first scene's entry object holds: the root of the node tree and the system's own
// components. The shell fills it before GameEntry::Start, which publishes each part.
struct EntryObject
{
    QQuickItem* rootItem = nullptr;
    BuiltinDataComponent* builtinData = nullptr;
    RpcComponent* rpcComponent = nullptr;
    GameDataComponent* gameData = nullptr;
    ToastManagerComponent* toastManager = nullptr;
    // Framework components that are not fw::FrameworkComponent and so not in fw::FrameworkEntry.
    std::vector<QObject*> otherFrameworkObjects;

    static EntryObject*& Current();
};
