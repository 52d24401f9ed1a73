#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// Marks an authored text as a dictionary key: `Text { Loc.key: "Form.Login.Title" }` shows the
// dictionary's text for that key, `TextField { Loc.placeholder: "..." }` its placeholder. Only marked
// texts are looked up, so a text bound to data (`text: root.playerName`) is never taken for a key.
// The text is set when the item is created, rows made from a template included.
class Loc : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Loc is only used as an attached property: Loc.key, Loc.placeholder.")
    QML_ATTACHED(Loc)
    Q_PROPERTY(QString key READ Key WRITE SetKey NOTIFY keyChanged)
    Q_PROPERTY(QString placeholder READ Placeholder WRITE SetPlaceholder NOTIFY placeholderChanged)

  public:
    explicit Loc(QObject* target);

    static Loc* qmlAttachedProperties(QObject* target);
    // The attached object of `target`, if its layout marked it.
    static Loc* Of(const QObject* target);

    QString Key() const { return m_Key; }
    void SetKey(const QString& key);
    QString Placeholder() const { return m_Placeholder; }
    void SetPlaceholder(const QString& key);

    // Looks the keys up again (after the dictionary changed).
    void Apply() const;

    // The dictionary's text, or the key itself when no dictionary is there.
    static QString Translate(const QString& key);
    // The dictionary text of `key` with {0}, {1}, … filled from `args`.
    static QString Translate(const QString& key, const QVariantList& args);

  signals:
    void keyChanged();
    void placeholderChanged();

  private:
    QString m_Key;
    QString m_Placeholder;
};
