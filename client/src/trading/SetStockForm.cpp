#include "trading/SetStockForm.h"

#include "core/GameEntry.h"
#include "data/GameDataComponent.h"
#include "net/RpcComponent.h"
#include "net/StockClient.h"
#include "ui/Loc.h"
#include "ui/Theme.h"
#include "ui/ToastManagerComponent.h"

#include <QChar>


namespace {

const QString CreateTitleKey = QStringLiteral("Form.CreateStock.Title");
const QString EditTitleKey = QStringLiteral("Form.EditStock.Title");
const QString CreateButtonKey = QStringLiteral("Form.SetStock.Create");
const QString SaveButtonKey = QStringLiteral("Form.SetStock.Save");

// Spaces count as invisible too, as do format characters such as the zero-width joiner.
bool IsInvisible(char32_t c)
{
    const QChar::Category category = QChar::category(c);
    return QChar::isSpace(c) || category == QChar::Other_Control || category == QChar::Other_Format;
}

// Line breaks and tabs are text; any other control character is not.
bool HasControl(const QString& text)
{
    for (const char32_t c : text.toUcs4())
        if (QChar::category(c) == QChar::Other_Control && c != U'\n' && c != U'\r' && c != U'\t')
            return true;
    return false;
}

void Toast(const QString& text)
{
    // Without a toast manager the message is dropped.
    if (GameEntry::ToastManager)
        GameEntry::ToastManager->Show(text);
}

QString Counter(int length, int limit)
{
    return QStringLiteral("%1/%2").arg(length).arg(limit);
}

} // namespace

// The checks run in a fixed order and stop at the first refusal: name, title length, description
// length, then control characters in either text.
std::optional<QString> SetStockForm::CheckInput(const QString& name, const QString& title,
                                                const QString& description, bool creating)
{
    if (creating) {
        if (Length(name) > MaxNameLength)
            return QStringLiteral("Form.SetStock.NameTooLong");
        // Walks code points, so a character stored as a surrogate pair is judged as one and not as
        // two halves.
        for (const char32_t c : name.toUcs4())
            if (IsInvisible(c))
                return QStringLiteral("Form.SetStock.NameInvalid");
    }
    if (Length(title) > MaxTitleLength)
        return QStringLiteral("Form.SetStock.TitleTooLong");
    if (Length(description) > MaxDescriptionLength)
        return QStringLiteral("Form.SetStock.DescriptionTooLong");
    if (HasControl(title) || HasControl(description))
        return QStringLiteral("Form.SetStock.TextInvalid");
    return std::nullopt;
}

void SetStockForm::OnInit(std::any userData)
{
    Form::OnInit(std::move(userData));
    dropdownTopic.OnValueChanged([this](int index) { OnTopicSelect(index); });
    for (ui::Input* input : {&inputStockName, &inputTitle, &inputDescription})
        input->OnChanged([this] { UpdateCounters(); });
}

void SetStockForm::RebuildTopics()
{
    topicMap.clear();
    QStringList options{NoTopicText};
    if (const GameDataComponent* store = GameEntry::GameData) {
        int option = 1;
        for (const std::shared_ptr<TopicInfo>& topic : store->secondTopicList) {
            // A null entry takes no option number, which keeps topicMap in step with the list: A,
            // null, B gives 1 for A and 2 for B.
            if (!topic)
                continue;
            topicMap[option++] = topic;
            options << QString::fromStdString(topic->name());
        }
    }
    dropdownTopic.SetOptions(options);
}

void SetStockForm::OnTopicSelect(int index)
{
    const auto it = topicMap.find(index);
    // Position 0 is the NoTopicText entry; it and a position missing from the map both give topic
    // id 0.
    dataTopic = index > 0 && it != topicMap.end() ? it->second->id() : 0;
}

void SetStockForm::OnOpen(const std::optional<StockInfo>& input)
{
    stock = input;
    RebuildTopics();
    // Stays at 0 when editing a stock whose topic is not among the current options.
    dropdownTopic.SetValue(0);
    if (!stock) {
        title.SetText(Loc::Translate(CreateTitleKey));
        inputStockName.SetReadOnly(false);
        inputStockName.SetText(QString());
        inputTitle.SetText(QString());
        inputDescription.SetText(QString());
    } else {
        title.SetText(Loc::Translate(EditTitleKey));
        inputStockName.SetReadOnly(true);
        inputStockName.SetText(QString::fromStdString(stock->name()));
        // The title input is filled from followername(), while OnConfirm sends its text with
        // set_title().
        inputTitle.SetText(QString::fromStdString(stock->followername()));
        inputDescription.SetText(QString::fromStdString(stock->description()));
        for (const auto& [option, topic] : topicMap) {
            if (topic->id() == stock->topicid()) {
                dropdownTopic.SetValue(option);
                break;
            }
        }
    }
    // Setting the value the drop-down already had raises no change; the chosen topic follows it anyway.
    OnTopicSelect(dropdownTopic.Value());
    nameLocked.SetVisible(IsEditing());
    // A name that can not change has no limit to count against.
    txtNameCounter.SetVisible(!IsEditing());
    createNotice.SetVisible(!IsEditing());
    buttonConfirm.SetLabel(Loc::Translate(IsEditing() ? SaveButtonKey : CreateButtonKey));
    UpdateCounters();
}

void SetStockForm::UpdateCounters()
{
    const Theme* theme = Theme::Instance();
    const auto show = [theme](ui::Label& counter, const QString& text, int limit) {
        const int length = Length(text);
        counter.SetText(Counter(length, limit));
        // Text exactly at the limit still has the normal colour: 8/8 is Secondary, 9/8 is Primary.
        counter.SetColor(length > limit ? theme->Primary() : theme->Secondary());
    };
    show(txtNameCounter, inputStockName.Text(), MaxNameLength);
    show(txtTitleCounter, inputTitle.Text(), MaxTitleLength);
    show(txtDescriptionCounter, inputDescription.Text(), MaxDescriptionLength);
}

QCoro::Task<> SetStockForm::OnConfirm()
{
    const QString name = inputStockName.Text();
    if (name.isEmpty()) {
        Toast(NoNameText);
        co_return;
    }
    const QString titleText = inputTitle.Text();
    const QString description = inputDescription.Text();
    if (const std::optional<QString> refusal = CheckInput(name, titleText, description, !IsEditing())) {
        if (GameEntry::ToastManager)
            GameEntry::ToastManager->ShowLocalization(*refusal);
        co_return;
    }
    StockClient& stocks = RpcComponent::Current().StockClient();

    Request request;
    request.set_topicid(dataTopic);
    request.set_title(titleText.toStdString());
    request.set_description(description.toStdString());
    int code = 0;
    if (stock) {
        request.set_id(stock->id());
        code = (co_await Scoped(stocks.editStock(request))).code();
    } else {
        request.set_name(name.toStdString());
        code = (co_await Scoped(stocks.createStock(request))).code();
    }
    if (code != 0) {
        if (GameEntry::ToastManager)
            GameEntry::ToastManager->ShowError(code);
        co_return;
    }
    Toast(stock ? EditedText : CreatedText);
    Close();
}
