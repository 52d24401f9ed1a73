#pragma once

#include "engine/FrameClock.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

class QQmlComponent;
class QQmlEngine;
#include <QQuickItem>
class ToastLineItem;

// One-second toasts above every form. No queue: each call puts its own line up at once.
class ToastManagerComponent : public QObject
{
    Q_OBJECT

  public:
    // What the player reads when a server could not be reached (or could not be trusted).
    static inline const QString NetworkFailedText = QStringLiteral("网络连接失败！");

    explicit ToastManagerComponent(QObject* parent = nullptr);
    ~ToastManagerComponent() override;

    // The layer lines are created under, and the template they copy. Without a template the first
    // toast loads "Assets/GameMain/UI/Common/ToastLine.qml" into the layer's own QML engine.
    void SetToastLayer(QQuickItem* layer);
    QQuickItem* ToastLayer() const { return m_Layer; }
    void SetTemplate(QQmlEngine* engine, const QString& qmlFilePath);

    void Show(const QString& content);
    void ShowLocalization(const QString& key);
    void ShowError(int code);

    // Lines currently on screen, oldest first.
    std::vector<QQuickItem*> Lines() const;

  private:
    void Tick(float elapse);

    QPointer<QQuickItem> m_Layer;
    QPointer<QQmlComponent> m_Template;
    std::vector<std::unique_ptr<ToastLineItem>> m_Lines;
    QMetaObject::Connection m_Tick;
    // Frames while a toast is on screen.
    std::optional<engine::FrameClock::Demand> m_Demand;
};
