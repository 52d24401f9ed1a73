/*
 * Registers the UI's QML types behind a static flag, so that a repeated call returns without
 * registering anything.
 */
#include "ui/UiQml.h"

#include "engine/QmlTypes.h"
#include "ui/CommonButton.h"
#include "ui/Theme.h"

#include <QQmlEngine>

void UiQml::RegisterTypes()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    engine::RegisterQmlTypes();
    qmlRegisterType<CommonButton>("Zishi.Ui", 1, 0, "CommonButton");
    Theme::RegisterQml();
}
