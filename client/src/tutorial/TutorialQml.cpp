/*
 * Makes the three tutorial item classes creatable from QML; a static flag lets later calls return
 * before they register anything again.
 */
#include "tutorial/TutorialQml.h"

#include "tutorial/Guide.h"
#include "tutorial/GuideLayer.h"
#include "tutorial/GuideMask.h"

#include <QQmlEngine>

void TutorialQml::RegisterTypes()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    qmlRegisterType<GuideLayer>("Zishi.Tutorial", 1, 0, "GuideLayer");
    qmlRegisterType<Guide>("Zishi.Tutorial", 1, 0, "Guide");
    qmlRegisterType<GuideMask>("Zishi.Tutorial", 1, 0, "GuideMask");
}
