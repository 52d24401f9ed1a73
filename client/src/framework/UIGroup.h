#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <memory>

#include <QQuickItem>

namespace fw {

class UIFormLogic;

// A named stack of forms. The most recently opened (or refocused) form is on top.
class UIGroup
{
  public:
    // Lets the system decide how a group's node stacks against the others (drawing layer, stretch).
    class Helper
    {
      public:
        virtual ~Helper() = default;
        virtual void SetDepth(int depth) = 0;
    };

    UIGroup(QString name, int depth, QQuickItem* node, std::unique_ptr<Helper> helper);
    ~UIGroup();

    const QString& Name() const { return m_Name; }
    int Depth() const { return m_Depth; }
    void SetDepth(int depth);
    // The node that form instances of this group are created under, named "UI Group - <name>".
    QQuickItem* Node() const { return m_Node; }
    Helper* GetHelper() const { return m_Helper.get(); }

    // While paused, every form of the group counts as paused.
    bool Pause() const { return m_Pause; }
    void SetPause(bool pause);

    int UIFormCount() const { return m_Forms.size(); }
    UIFormLogic* CurrentUIForm() const { return m_Forms.isEmpty() ? nullptr : m_Forms.first(); }
    // Top first.
    const QList<UIFormLogic*>& UIForms() const { return m_Forms; }
    bool HasUIForm(const QString& assetName) const;

  private:
    friend class UIComponent;

    void AddUIForm(UIFormLogic* form);
    void RemoveUIForm(UIFormLogic* form);
    void RefocusUIForm(UIFormLogic* form);
    // Walks the stack from the top and tells each form whether it is paused, covered and how deep it sits.
    void Refresh();

    QString m_Name;
    int m_Depth = 0;
    bool m_Pause = false;
    QPointer<QQuickItem> m_Node;
    std::unique_ptr<Helper> m_Helper;
    QList<UIFormLogic*> m_Forms;
};

} // namespace fw
