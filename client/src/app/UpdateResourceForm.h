#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QUrl>

#include <memory>

class QQmlEngine;

// The plain progress view shown while resources are downloaded: a description and a slider.
// Not a UI form: it is made straight from its template, before the form layer has its data.
class UpdateResourceForm
{
  public:
    // Null when the template cannot be made (the error is logged).
    static std::unique_ptr<UpdateResourceForm> Create(QQmlEngine* engine, const QUrl& templateUrl, QQuickItem* parent);
    ~UpdateResourceForm();

    void SetProgress(float progress, const QString& description);
    QQuickItem* Item() const { return m_Item; }

  private:
    explicit UpdateResourceForm(QQuickItem* item) : m_Item(item) {}
    QPointer<QQuickItem> m_Item;
};
