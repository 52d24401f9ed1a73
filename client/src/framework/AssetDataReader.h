#pragma once

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <any>
#include <memory>

#include "engine/Log.h"
#include "framework/AssetLoader.h"
#include "framework/EventComponent.h"

namespace fw {

// Adds nothing of the owner's own to an event.
struct NoOwnerFields
{
    template <class Owner, class Args> void operator()(const Owner&, Args&) const {}
};

// The ReadData of the config, the dictionary and the data tables: load the asset, parse it, and report
// through the owner's Events() with SuccessArgs or FailureArgs carrying `userData`.
// `parse(owner, assetName, bytes, error)` returns whether the bytes were taken; `describe(owner, args)` fills
// the owner's own fields of either event. The loader answers on a later frame, when the owner may be
// gone, so the owner is held weakly and a late answer is dropped.
template <class SuccessArgs, class FailureArgs, class Owner, class Parse, class Describe = NoOwnerFields>
void ReadAssetData(Owner* owner, const QString& kind, const QString& assetName, int priority, std::any userData,
                   Parse parse, Describe describe = {})
{
    QPointer<Owner> self(owner);
    auto fail = [self, kind, assetName, userData, describe](const QString& message) {
        if (!self)
            return;
        auto args = std::make_shared<FailureArgs>();
        args->AssetName = assetName;
        args->ErrorMessage = message;
        args->UserData = userData;
        describe(*self, *args);
        if (EventComponent* events = self->Events())
            events->Fire(self, std::move(args));
        else
            Log::Warning(
                QStringLiteral("%1 '%2' failed but no event component is there: %3").arg(kind, assetName, message));
    };
    IAssetLoader* loader = AssetLoader::Get();
    if (!loader) {
        fail(QStringLiteral("Asset loader is invalid."));
        return;
    }
    loader->LoadAsset(
        assetName, priority,
        [self, kind, fail, userData, parse, describe](const QString& name, const QByteArray& bytes, float duration) {
            if (!self)
                return;
            QString error;
            if (!parse(*self, name, bytes, error)) {
                fail(error.isEmpty() ? QStringLiteral("%1 asset '%2' is invalid.").arg(kind, name) : error);
                return;
            }
            auto args = std::make_shared<SuccessArgs>();
            args->AssetName = name;
            args->Duration = duration;
            args->UserData = userData;
            describe(*self, *args);
            if (EventComponent* events = self->Events())
                events->Fire(self, std::move(args));
        },
        [fail](const QString&, const QString& message) { fail(message); });
}

} // namespace fw
