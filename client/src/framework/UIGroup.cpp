/*
 * Keeps a stack of forms with the top at index 0 and derives each form's depth, covered and paused
 * state from its place there. Adding, removing and refocusing only change the list; the hooks run
 * when Refresh walks it, so a Refresh has to follow such a change. SetDepth and SetPause call it
 * themselves. The flags stored in each form record what it was last told, so a hook runs only when
 * its state changes.
 */
#include "framework/UIGroup.h"

#include "engine/Log.h"
#include "framework/UIFormLogic.h"

#include <QQuickItem>
#include <exception>

namespace fw {

namespace {
// A hook that throws must not leave the stack half refreshed.
template <class F> void Guard(const UIFormLogic* form, const char* hook, F&& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        Log::Error(QStringLiteral("UI form '%1' %2 failed: %3").arg(form->UIFormAssetName(), hook, e.what()));
    } catch (...) {
        Log::Error(QStringLiteral("UI form '%1' %2 failed.").arg(form->UIFormAssetName(), hook));
    }
}
} // namespace

UIGroup::UIGroup(QString name, int depth, QQuickItem* node, std::unique_ptr<Helper> helper)
    : m_Name(std::move(name)), m_Depth(depth), m_Node(node), m_Helper(std::move(helper))
{
    if (m_Helper)
        m_Helper->SetDepth(depth);
}

UIGroup::~UIGroup() = default;

void UIGroup::SetDepth(int depth)
{
    if (depth == m_Depth)
        return;
    m_Depth = depth;
    if (m_Helper)
        m_Helper->SetDepth(depth);
    Refresh();
}

void UIGroup::SetPause(bool pause)
{
    if (pause == m_Pause)
        return;
    m_Pause = pause;
    Refresh();
}

bool UIGroup::HasUIForm(const QString& assetName) const
{
    for (const UIFormLogic* form : m_Forms)
        if (form->UIFormAssetName() == assetName)
            return true;
    return false;
}

void UIGroup::AddUIForm(UIFormLogic* form)
{
    m_Forms.prepend(form);
}

void UIGroup::RemoveUIForm(UIFormLogic* form)
{
    m_Forms.removeOne(form);
}

void UIGroup::RefocusUIForm(UIFormLogic* form)
{
    // A form that is not in this group is ignored instead of being pushed on top.
    if (!m_Forms.removeOne(form))
        return;
    m_Forms.prepend(form);
}

void UIGroup::Refresh()
{
    // Hooks may open or close forms; walk a snapshot and skip whatever left the group meanwhile.
    const QList<UIFormLogic*> forms = m_Forms;
    // Starting from the group's own flag makes a paused group pause and cover even its top form.
    bool pause = m_Pause;
    bool cover = false;
    // Depth counts down from the top: of three forms the top gets 3 and the bottom 1.
    int depth = forms.size();
    for (UIFormLogic* form : forms) {
        // Compares pointers only, so a form that has left the stack is not dereferenced.
        if (!m_Forms.contains(form))
            continue;
        if (form->m_DepthInUIGroup != depth || form->m_UIGroupDepth != m_Depth) {
            // Stored before the hook runs, so a Refresh started inside the hook does not report
            // the same depth again.
            form->m_DepthInUIGroup = depth;
            form->m_UIGroupDepth = m_Depth;
            Guard(form, "OnDepthChanged", [&] { form->OnDepthChanged(m_Depth, depth); });
        }
        --depth;
        if (pause) {
            if (!form->m_Paused) {
                form->m_Paused = true;
                Guard(form, "OnPause", [&] { form->OnPause(); });
            }
            if (!form->m_Covered) {
                form->m_Covered = true;
                Guard(form, "OnCover", [&] { form->OnCover(); });
            }
            continue;
        }
        if (cover) {
            if (!form->m_Covered) {
                form->m_Covered = true;
                Guard(form, "OnCover", [&] { form->OnCover(); });
            }
        } else if (form->m_Covered) {
            form->m_Covered = false;
            Guard(form, "OnReveal", [&] { form->OnReveal(); });
        }
        if (form->m_Paused) {
            form->m_Paused = false;
            Guard(form, "OnResume", [&] { form->OnResume(); });
        }
        // Takes effect from the next form down: with A above B and C, and A pausing what it
        // covers, A keeps running while B and C become paused and covered.
        if (form->PauseCoveredUIForm())
            pause = true;
        cover = true;
    }
}

} // namespace fw
