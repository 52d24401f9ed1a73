#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// The whole client's look in one place: forms bind to these values and write no colour or size of
// their own. Sizes are pixels of the 1080 × 1920 design.
class Theme : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QColor background READ Background CONSTANT)
    Q_PROPERTY(QColor card READ Card CONSTANT)
    Q_PROPERTY(QColor ink READ Ink CONSTANT)
    Q_PROPERTY(QColor secondary READ Secondary CONSTANT)
    Q_PROPERTY(QColor divider READ Divider CONSTANT)
    Q_PROPERTY(QColor primary READ Primary CONSTANT)
    Q_PROPERTY(QColor primaryPressed READ PrimaryPressed CONSTANT)
    Q_PROPERTY(QColor onPrimary READ OnPrimary CONSTANT)
    Q_PROPERTY(QColor currency READ Currency CONSTANT)
    Q_PROPERTY(QColor rising READ Rising CONSTANT)
    Q_PROPERTY(QColor falling READ Falling CONSTANT)
    Q_PROPERTY(QColor unchanged READ Unchanged CONSTANT)
    Q_PROPERTY(QColor scrim READ Scrim CONSTANT)
    Q_PROPERTY(QColor shadow READ Shadow CONSTANT)
    Q_PROPERTY(QColor toastBackground READ ToastBackground CONSTANT)
    Q_PROPERTY(QColor toastText READ ToastText CONSTANT)

    Q_PROPERTY(int designWidth READ DesignWidth CONSTANT)
    Q_PROPERTY(int designHeight READ DesignHeight CONSTANT)
    Q_PROPERTY(int display READ Display CONSTANT)
    Q_PROPERTY(int title READ Title CONSTANT)
    Q_PROPERTY(int body READ Body CONSTANT)
    Q_PROPERTY(int caption READ Caption CONSTANT)
    Q_PROPERTY(int minText READ MinText CONSTANT)
    Q_PROPERTY(int touchTarget READ TouchTarget CONSTANT)
    Q_PROPERTY(int bottomBar READ BottomBar CONSTANT)
    Q_PROPERTY(int spacingSmall READ SpacingSmall CONSTANT)
    Q_PROPERTY(int spacing READ Spacing CONSTANT)
    Q_PROPERTY(int spacingLarge READ SpacingLarge CONSTANT)
    Q_PROPERTY(int radius READ Radius CONSTANT)
    Q_PROPERTY(int shadowRadius READ ShadowRadius CONSTANT)
    Q_PROPERTY(int borderWidth READ BorderWidth CONSTANT)
    Q_PROPERTY(qreal dividerWidth READ DividerWidth CONSTANT)
    Q_PROPERTY(int dialogWidth READ DialogWidth CONSTANT)
    Q_PROPERTY(int headingSpacing READ HeadingSpacing CONSTANT)
    Q_PROPERTY(int nameSpacing READ NameSpacing CONSTANT)
    Q_PROPERTY(QString fontFamily READ FontFamily NOTIFY fontFamilyChanged)

  public:
    static Theme* Instance();
    // QML's factory: every engine (tests and a restarted shell make several) gets the one instance,
    // which C++ keeps.
    static Theme* create(QQmlEngine*, QJSEngine*);

    QColor Background() const { return QColor(0xF7, 0xF3, 0xEA); }
    QColor Card() const { return Qt::white; }
    QColor Ink() const { return QColor(0x1E, 0x1E, 0x1E); }
    QColor Secondary() const { return QColor(0x6B, 0x6F, 0x76); }
    QColor Divider() const { return QColor(0xE6, 0xE0, 0xD4); }
    QColor Primary() const { return QColor(0xC8, 0x37, 0x2D); }
    QColor PrimaryPressed() const { return QColor(0xA3, 0x2B, 0x23); }
    QColor OnPrimary() const { return Qt::white; }
    QColor Currency() const { return QColor(0xB8, 0x86, 0x0B); }
    QColor Rising() const { return QColor(0xE0, 0x31, 0x31); }
    QColor Falling() const { return QColor(0x12, 0xA1, 0x50); }
    QColor Unchanged() const { return QColor(0x8A, 0x8F, 0x98); }
    QColor Scrim() const { return QColor(0x1E, 0x1E, 0x1E, 0x73); }
    QColor Shadow() const { return QColor(0x1E, 0x1E, 0x1E, 0x1F); }
    QColor ToastBackground() const { return QColor(0x1E, 0x1E, 0x1E, 0xD9); }
    QColor ToastText() const { return QColor(0xF7, 0xF3, 0xEA); }

    int DesignWidth() const { return 1080; }
    int DesignHeight() const { return 1920; }
    int Display() const { return 64; }
    int Title() const { return 48; }
    int Body() const { return 40; }
    int Caption() const { return 32; }
    int MinText() const { return 28; }
    int TouchTarget() const { return 132; }
    int BottomBar() const { return 168; }
    int SpacingSmall() const { return 24; }
    int Spacing() const { return 32; }
    int SpacingLarge() const { return 48; }
    int Radius() const { return 16; }
    int ShadowRadius() const { return 24; }
    int BorderWidth() const { return 3; }
    // One whole pixel when the phone-sized design is shown at the desktop's 0.4 scale, never less
    // at larger scales: thinner lines vanish on some pixel rows, thicker ones double on others.
    qreal DividerWidth() const { return 2.5; }
    int DialogWidth() const { return 888; }
    // The main font has no bold face and a synthesised one smudges dense characters, so headings
    // and word names stand out by size, ink and a little air between the characters instead.
    int HeadingSpacing() const { return 4; }
    int NameSpacing() const { return 2; }

    QString FontFamily() const { return m_FontFamily; }
    void SetFontFamily(const QString& family);

  signals:
    void fontFamilyChanged();

  private:
    Theme() = default;
    QString m_FontFamily;
};
