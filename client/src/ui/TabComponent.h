#pragma once

#include "ui/UGuiComponent.h"

#include <QCoro/QCoroTask>

// A view of a tabbed form. Each time its view is shown, OnBecameVisible runs (a tab fetches what it
// shows then, awaiting its calls); the first time, OnStart runs right after it has sent them, once per
// instance. Both run through the dispatch, so a failed server call is logged and the tab stays as it
// was.
class TabComponent : public UGuiComponent
{
  public:
    // Shows or hides the view; showing runs the steps above.
    void SetShown(bool shown);
    bool IsShown() const;
    bool HasStarted() const { return m_Started; }

  protected:
    virtual QCoro::Task<> OnBecameVisible() { co_return; }
    virtual void OnStart() {}

  private:
    bool m_Started = false;
};
