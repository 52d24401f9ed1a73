#include "ui/Theme.h"

#include <QQmlEngine>

Theme* Theme::Instance()
{
    // Never destroyed: QML engines may hold it until the very end of the process.
    static Theme* theme = new Theme();
    return theme;
}

void Theme::RegisterQml()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    // A factory, not a registered instance: Qt binds a registered instance to the first engine that
    // reads it, and tests (and a restarted shell) make more than one engine.
    qmlRegisterSingletonType<Theme>("Zishi.Ui", 1, 0, "Theme", [](QQmlEngine*, QJSEngine*) -> QObject* {
        QQmlEngine::setObjectOwnership(Instance(), QQmlEngine::CppOwnership);
        return Instance();
    });
}

void Theme::SetFontFamily(const QString& family)
{
    if (family == m_FontFamily)
        return;
    m_FontFamily = family;
    emit fontFamilyChanged();
}
