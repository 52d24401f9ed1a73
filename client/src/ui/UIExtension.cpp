/*
 * Opens and closes forms, fades them, and cuts texts to fit. OpenUIForm turns a form id into an
 * asset, group and pause setting through the data table and hands them to the UI component;
 * OpenDialog goes the same way unless the current procedure uses native dialogs. FadeToAlpha makes
 * a routine that keeps its own progress between frames. SetTextWithEllipsis relies on
 * VisibleCharacterCount, which lays the text out with the item's current size, font and wrapping,
 * so the item must have its final size by then.
 */
#include "ui/UIExtension.h"

#include "core/AssetUtility.h"
#include "core/Constant.h"
#include "core/GameEntry.h"
#include "core/SystemProcedure.h"
#include "engine/FrameClock.h"
#include "engine/Log.h"
#include "framework/DataTableComponent.h"
#include "framework/ProcedureComponent.h"
#include "framework/UIComponent.h"
#include "ui/DRUIForm.h"
#include "ui/Dispatch.h"
#include "ui/UGuiForm.h"

#include <QFontMetricsF>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <cmath>

namespace {

bool CurrentProcedureUsesNativeDialog()
{
    if (!GameEntry::Procedure)
        return false;
    const SystemProcedure* procedure = SystemProcedure::Current();
    return procedure && procedure->UseNativeDialog();
}

// Text.WrapMode values as QML declares them.
QTextOption::WrapMode ToWrapMode(int qmlWrapMode)
{
    switch (qmlWrapMode) {
    case 1:
        return QTextOption::WordWrap;
    case 3:
        return QTextOption::WrapAnywhere;
    case 4:
        return QTextOption::WrapAtWordBoundaryOrAnywhere;
    default:
        return QTextOption::NoWrap;
    }
}

int FitOnOneLine(const QFontMetricsF& metrics, const QString& value, qreal width)
{
    int low = 0;
    int high = int(value.size());
    // Binary search for the longest prefix that fits. If 3 of 5 characters fit, mid 3 sets low to
    // 3, then mid 4 sets high to 3 and the loop ends. Rounding mid up matters: with high one above
    // low, rounding down would pick low again and never finish. The 0.01 absorbs rounding in the
    // measured width.
    while (low < high) {
        const int mid = (low + high + 1) / 2;
        if (metrics.horizontalAdvance(value.left(mid)) <= width + 0.01)
            low = mid;
        else
            high = mid - 1;
    }
    return low;
}

} // namespace

std::optional<int> UIExtension::OpenUIForm(fw::UIComponent* ui, UIFormId uiFormId, std::any userData)
{
    return OpenUIForm(ui, int(uiFormId), std::move(userData));
}

std::optional<int> UIExtension::OpenUIForm(fw::UIComponent* ui, int uiFormId, std::any userData)
{
    const fw::DataTable<DRUIForm>* table =
        GameEntry::DataTable ? GameEntry::DataTable->GetDataTable<DRUIForm>() : nullptr;
    const DRUIForm* row = table ? table->GetDataRow(uiFormId) : nullptr;
    // An id with no row, or a table that is not loaded, gives nullopt with a warning; callers get
    // no form to wait for.
    if (!row) {
        Log::Warning(QStringLiteral("Can not load UI form '%1' from data table.").arg(uiFormId));
        return std::nullopt;
    }
    if (!ui) {
        Log::Error(QStringLiteral("UI manager is missing; UI form '%1' not opened.").arg(row->AssetName()));
        return std::nullopt;
    }
    const QString assetName = AssetUtility::GetUIFormAsset(row->AssetName());
    // A form limited to one instance is refused while it is still loading as well as when it
    // exists, so two quick calls do not open it twice. This case is not logged.
    if (!row->AllowMultiInstance() && (ui->IsLoadingUIForm(assetName) || ui->HasUIForm(assetName)))
        return std::nullopt;
    return ui->OpenUIForm(assetName, row->UIGroupName(), Constant::AssetPriority::UIFormAsset,
                          row->PauseCoveredUIForm(), std::move(userData));
}

void UIExtension::OpenDialog(fw::UIComponent* ui, DialogParams dialogParams)
{
    // No form is opened in this case: the dialog counts as confirmed at once, and the confirm
    // handler runs before this call returns.
    if (CurrentProcedureUsesNativeDialog()) {
        if (dialogParams.OnClickConfirm)
            Dispatch::Run("Dialog.OnClickConfirm", [&] { dialogParams.OnClickConfirm(dialogParams.UserData); });
        return;
    }
    OpenUIForm(ui, UIFormId::DialogForm, std::move(dialogParams));
}

void UIExtension::CloseUIForm(fw::UIComponent* ui, UGuiForm* uiForm)
{
    if (ui && uiForm)
        ui->CloseUIForm(uiForm);
}

engine::Routine UIExtension::FadeToAlpha(engine::OpacityGroup canvasGroup, float alpha, float duration)
{
    // Real frame time: a dialog that pauses the game must still fade in and out.
    return engine::Routine([canvasGroup, alpha, duration, started = false, from = 0.0f, elapsed = 0.0f](float) mutable {
        // The starting alpha is read on the first step, not when the routine is made, so a fade
        // queued behind others starts from what is shown by then. That step adds no time.
        if (!started) {
            started = true;
            from = canvasGroup.Alpha();
        } else {
            elapsed += engine::FrameClock::Instance()->UnscaledDeltaTime();
        }
        // A duration of zero or less ends on the first step. The target is written as given, so no
        // rounding from the interpolation remains.
        if (duration <= 0 || elapsed >= duration) {
            canvasGroup.SetAlpha(alpha);
            return true;
        }
        // Fading from 0 to 1 over 0.3 s, an elapsed time of 0.15 s gives t = 0.5 and an alpha of
        // 0.5.
        const float t = std::clamp(elapsed / duration, 0.0f, 1.0f);
        canvasGroup.SetAlpha(from + (alpha - from) * t);
        return false;
    });
}

int UIExtension::VisibleCharacterCount(QQuickItem* text, const QString& value)
{
    if (!text || value.isEmpty())
        return int(value.size());
    const qreal width = text->width();
    const qreal height = text->height();
    // An item with no width yet can not be measured against, so the whole text counts as visible.
    if (width <= 0)
        return int(value.size());
    const QFont font = text->property("font").value<QFont>();
    const int wrapMode = text->property("wrapMode").isValid() ? text->property("wrapMode").toInt() : 0;
    const int maxLines = text->property("maximumLineCount").isValid() ? text->property("maximumLineCount").toInt()
                                                                      : std::numeric_limits<int>::max();
    // A single line needs no layout; the prefix search is enough.
    if (ToWrapMode(wrapMode) == QTextOption::NoWrap || maxLines <= 1)
        return FitOnOneLine(QFontMetricsF(font), value, width);

    QTextLayout layout(value, font);
    QTextOption option;
    option.setWrapMode(ToWrapMode(wrapMode));
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    int visible = 0;
    for (int lines = 0; lines < maxLines; ++lines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // Only lines that fit whole are counted: with a height of 100 and lines of 40, two end at
        // 80 and the third would reach 120. A height of 0 sets no limit.
        if (height > 0 && y + line.height() > height + 0.01)
            break;
        y += line.height();
        // A single word wider than the box still overflows it; count only what fits.
        if (line.naturalTextWidth() > width + 0.01)
            visible = line.textStart() +
                      FitOnOneLine(QFontMetricsF(font), value.mid(line.textStart(), line.textLength()), width);
        else
            visible = line.textStart() + line.textLength();
    }
    layout.endLayout();
    return visible;
}

void UIExtension::SetTextWithEllipsis(QQuickItem* text, const QString& value)
{
    if (!text)
        return;
    // Lengths and counts are in UTF-16 units, as QString stores them, which is why the cut below
    // has to mind surrogate pairs.
    const int count = VisibleCharacterCount(text, value);
    if (value.size() <= count) {
        text->setProperty("text", value);
        return;
    }
    // The ellipsis takes the place of the last visible character: with 10 characters of which 6
    // fit, 5 are kept and the result is 6 long. When none fit, only the ellipsis is shown.
    int keep = std::max(0, count - 1);
    // Never cut a surrogate pair in half.
    if (keep > 0 && value.at(keep - 1).isHighSurrogate())
        --keep;
    text->setProperty("text", value.left(keep) + QChar(0x2026));
}
