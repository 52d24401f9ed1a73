#pragma once

#include <QPointer>
#include <QString>
#include <any>

#include <QQuickItem>

namespace fw {

class UIComponent;
class UIGroup;

// The behaviour behind one form instance. The UI manager owns it together with the form's item and
// calls the hooks below; derived classes run the base version first so the flags stay right.
class UIFormLogic
{
  public:
    UIFormLogic() = default;
    UIFormLogic(const UIFormLogic&) = delete;
    UIFormLogic& operator=(const UIFormLogic&) = delete;
    virtual ~UIFormLogic();

    QQuickItem* Item() const;
    int SerialId() const { return m_SerialId; }
    const QString& UIFormAssetName() const { return m_AssetName; }
    fw::UIGroup* UIGroup() const { return m_UIGroup; }
    int DepthInUIGroup() const { return m_DepthInUIGroup; }
    bool PauseCoveredUIForm() const { return m_PauseCoveredUIForm; }
    UIComponent* Manager() const { return m_Manager; }

    // Open and not yet closed. A form fading out is still available.
    bool Available() const { return m_Available; }
    bool Visible() const { return m_Visible; }
    virtual void SetVisible(bool visible);

    bool Paused() const { return m_Paused; }
    bool Covered() const { return m_Covered; }

  protected:
    virtual void OnInit(std::any userData);
    virtual void OnRecycle();
    virtual void OnOpen(std::any userData);
    virtual void OnClose(bool isShutdown, std::any userData);
    virtual void OnPause();
    virtual void OnResume();
    virtual void OnCover();
    virtual void OnReveal();
    virtual void OnRefocus(std::any userData);
    virtual void OnUpdate(float elapse, float realElapse);
    virtual void OnDepthChanged(int uiGroupDepth, int depthInUIGroup);

  private:
    friend class UIComponent;
    friend class UIGroup;

    QPointer<QQuickItem> m_Item;
    UIComponent* m_Manager = nullptr;
    fw::UIGroup* m_UIGroup = nullptr;
    QString m_AssetName;
    int m_SerialId = 0;
    int m_DepthInUIGroup = 0;
    int m_UIGroupDepth = -1;
    bool m_PauseCoveredUIForm = false;
    bool m_Available = false;
    bool m_Paused = false;
    bool m_Covered = false;
    bool m_Visible = false;
};

} // namespace fw
