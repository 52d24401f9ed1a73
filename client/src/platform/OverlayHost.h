#pragma once

#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QUrl>

namespace platform {

// Where the stand-ins put their full-screen views (ad video, gallery): a layer the shell keeps
// above every form and toast. Without a host (headless runs) they work without a view.
class OverlayHost
{
  public:
    static void Set(QQmlEngine* engine, QQuickItem* layer);
    static bool IsAvailable();
    // Makes an item from a QML document as a child of the layer; null (error logged) on failure.
    static QQuickItem* Create(const QUrl& document);

  private:
    static inline QPointer<QQmlEngine> s_Engine;
    static inline QPointer<QQuickItem> s_Layer;
};

} // namespace platform
