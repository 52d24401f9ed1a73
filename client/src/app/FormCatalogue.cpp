#include "app/FormCatalogue.h"

#include "lists/CommonListForm.h"
#include "lists/RankingForm.h"
#include "market/MainForm.h"
#include "signin/AnnouncementForm.h"
#include "signin/LoginForm.h"
#include "signin/PhoneLoginForm.h"
#include "social/InformationForm.h"
#include "social/OneInputForm.h"
#include "social/UserInfoForm.h"
#include "trading/BuyOrderForm.h"
#include "trading/ClaimForm.h"
#include "trading/SellOrderForm.h"
#include "trading/SetStockForm.h"
#include "trading/StockDetailForm.h"
#include "ui/DialogForm.h"
#include "ui/Form.h"

#include <type_traits>

namespace {

template <class F> FormCatalogue::Entry Make()
{
    using Input = typename F::InputType;
    std::function<std::any()> sample = [] { return std::any(); };
    // A form whose InputType is void has no value to build, so its sample stays an empty std::any;
    // if constexpr keeps Input{} from being compiled for it.
    if constexpr (!std::is_void_v<Input>)
        sample = [] { return std::any(Input{}); };
    ui::RegisterForm<F>();
    return {F::Id, sample};
}

std::vector<FormCatalogue::Entry> Build()
{
    return {
        Make<DialogForm>(),
        Make<AnnouncementForm>(),
        Make<LoginForm>(),
        Make<PhoneLoginForm>(),
        Make<CommonListForm>(),
        Make<MainForm>(),
        Make<UserInfoForm>(),
        Make<OneInputForm>(),
        Make<InformationForm>(),
        Make<StockDetailForm>(),
        Make<BuyOrderForm>(),
        Make<SellOrderForm>(),
        Make<ClaimForm>(),
        Make<SetStockForm>(),
        Make<RankingForm>(),
    };
}

} // namespace

const std::vector<FormCatalogue::Entry>& FormCatalogue::Entries()
{
    // The static local runs Build() once, even when several threads make the first call together.
    static const std::vector<Entry> entries = Build();
    return entries;
}

void FormCatalogue::RegisterAll()
{
    // Registration happens once, while the table is first built; later calls find it done.
    (void)Entries();
}
