#include "ads/AdHelper.h"

#include "engine/Log.h"
#include "platform/AdNetwork.h"

void AdHelper::Init()
{
    platform::AdNetwork::Instance().Init(QStringLiteral("字市"), [](bool success, const QString& message) {
        Log::Info(QStringLiteral("Pangle Init: ") + (success ? QStringLiteral("True") : QStringLiteral("False")) +
                  QStringLiteral("-----") + message);
    });
}
