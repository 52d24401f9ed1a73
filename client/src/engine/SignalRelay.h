#pragma once

#include <QObject>
#include <functional>

namespace engine {

// Connects a signal found by name on any object (a QML item's textChanged, clicked...) to a C++
// action. The relay is a child of the sender, so the connection lives exactly as long as it.
class SignalRelay : public QObject
{
    Q_OBJECT
  public:
    // `signal` is a normalized signature such as "textChanged()" or "clicked()"; extra signal
    // arguments are dropped. Returns nullptr (and logs) when the sender has no such signal.
    static SignalRelay* Connect(QObject* sender, const char* signal, std::function<void()> action);

  public slots:
    void Fire();

  private:
    SignalRelay(QObject* sender, std::function<void()> action);

    std::function<void()> m_Action;
};

} // namespace engine
