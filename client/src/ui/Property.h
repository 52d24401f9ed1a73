#pragma once

#include "ui/Elements.h"

#include <QByteArray>
#include <QObject>
#include <QVariant>

namespace ui {

// Writes `value` to the property `name` of `object`. A property the object lacks, or a value it
// refuses, is an error in the log naming both, never a silent no-op or a dynamic property made on
// the spot (which a plain QObject::setProperty would do).
bool SetProperty(QObject* object, const char* name, const QVariant& value);

// A property of a layout item that code sets (a mode, a trend, a fraction, a scroll position),
// declared as a member like any element:
//
//   ui::Property<int> trend{this, "", "trend"};                  // the form's root item
//   ui::Property<double> scrollY{this, "Scroll", "contentY"};
//
// It is checked when its host resolves its elements: a layout whose item lacks the property, or has
// it read-only, is an element error ("has no writable property 'trend'"), which the catalogue test
// reports, instead of a write that does nothing.
class PropertyBase : public ElementBase
{
  public:
    PropertyBase(ElementHost* host, QString path, const char* name);
    const char* Name() const { return m_Name.constData(); }

  protected:
    QString Resolve(QQuickItem* root) override;
    void Write(const QVariant& value) const;
    QVariant Read() const;

  private:
    QByteArray m_Name;
};

template <class T> class Property : public PropertyBase
{
  public:
    using PropertyBase::PropertyBase;
    void Set(const T& value) const { Write(QVariant::fromValue(value)); }
    T Get() const { return Read().template value<T>(); }
};

} // namespace ui
