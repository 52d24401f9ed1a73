// The journey's taps on the real client against zishi-server --demo on loopback, driven through the
// automation endpoint: for each, the time from the tap to the first frame swapped with its reply on
// screen (the endpoint samples the scene when the frame is synchronized and answers once that frame
// is swapped). Each figure carries the blocking call on loopback and two automation round trips
// (well under a millisecond each); the software back end draws the frames.
// Prints, per tap, the median and the 95th percentile over --reps taps (default 12).
#include "support/LiveGame.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

const QString Main = LiveGame::Forms + "MainForm(Clone)/";
const QString Home = Main + "Content/MainHomeTab/";
const QString Market = Main + "Content/MainMarketTab/";
const QString Stocks = Main + "Content/MainStockTab/Section1/Scroll View/Viewport/Content/";
const QString Social = Main + "Content/MainSocialTab/";
const QString List = LiveGame::Forms + "CommonListForm(Clone)/Window/";
const QString Rows = List + "Scroll View/Viewport/List/CommonListItem(Clone)/";
const QString Detail = LiveGame::Forms + "StockDetailForm(Clone)/";
const QString Buy = LiveGame::Forms + "BuyOrderForm(Clone)/Card/";
const QString Profile = LiveGame::Forms + "UserInfoForm(Clone)/Card/";
const QString Inbox = LiveGame::Forms + "InformationForm(Clone)/Window/";
const QString Create = LiveGame::Forms + "SetStockForm(Clone)/";

// One tap of the journey: where to be first, the tap, what its reply shows, and the way back.
struct Tap
{
    const char* screen;
    std::function<bool(LiveGame&)> before;
    QString control;
    QString shows;
    QString text; // the text `shows` takes, when the reply changes a text rather than a node
    std::function<bool(LiveGame&)> after;
};

bool Settle()
{
    // A form fading back in from under a closed one takes no tap until it is opaque again.
    QThread::msleep(450);
    return true;
}
bool Close(LiveGame& game, const QString& button, const QString& gone)
{
    return game.WaitShown(button, 5000) && game.Click(button) &&
           LiveGame::Poll([&] { return !game.Shown(gone); }, 5000) && Settle();
}
std::function<bool(LiveGame&)> Closing(const QString& button, const QString& gone)
{
    return [=](LiveGame& game) { return Close(game, button, gone); };
}
std::function<bool(LiveGame&)> OnTab(const char* tab, const QString& shown)
{
    return
        [=](LiveGame& game) { return game.Click(Main + "Bottom/" + tab) && game.WaitShown(shown, 5000) && Settle(); };
}
std::function<bool(LiveGame&)> Nothing()
{
    return [](LiveGame&) { return true; };
}

// Every tap starts from the main form with nothing over it and goes back there.
std::function<bool(LiveGame&)> Then(std::function<bool(LiveGame&)> first, std::function<bool(LiveGame&)> next)
{
    return [=](LiveGame& game) { return first(game) && next(game); };
}
std::function<bool(LiveGame&)> Opening(const QString& control, const QString& shown)
{
    return [=](LiveGame& game) {
        return game.WaitShown(control, 5000) && game.Click(control) && game.WaitShown(shown, 5000) && Settle();
    };
}

std::vector<Tap> Journey()
{
    const QString board = Market + "Section1/Board/Label";
    const QString seeAll = Market + "Section2/Scroll View/Viewport/Content/Statistics/Panel/SeeMore";
    const auto closeList = Closing(List + "CloseButton", List + "Title");
    const auto closeDetail = Closing(Detail + "Top/1", Detail + "Top/1");
    const auto onHome = OnTab("1", Home + "Section3/Ranking");
    const auto onMarket = OnTab("2", Market + "Section1/Board");
    const auto boardList = Then(onMarket, Opening(seeAll, Rows + "Left"));
    const auto wordDetail = Then(boardList, Opening(Rows + "Button", Detail + "Scroll/Content/Header/Name"));
    return {
        {"market tab", onHome, Main + "Bottom/2", Market + "Section1/Board", {}, Nothing()},
        {"stock tab", onHome, Main + "Bottom/3", Stocks + "Activity/Order", {}, Nothing()},
        {"social tab", onHome, Main + "Bottom/4", Social + "Me", {}, Nothing()},
        {"settings tab", onHome, Main + "Bottom/Setting", Main + "Content/MainSettingTab/Version", {}, Nothing()},
        {"home tab", onMarket, Main + "Bottom/1", Home + "Section3/Ranking", {}, Nothing()},
        {"ranking list", onHome, Home + "Section3/Ranking", Rows + "Left", {}, closeList},
        {"user profile",
         Then(onHome, Opening(Home + "Section3/Ranking", Rows + "Left")),
         Rows + "Button",
         Profile + "Name",
         {},
         Then(Closing(Profile + "CloseButton", Profile + "Name"), closeList)},
        {"board switch", onMarket, Market + "Section1/Board", board, "预备板",
         [=](LiveGame& game) {
             // Round to the listed board again for the next tap.
             for (int i = 0; i < 3 && game.Text(board) != "上市板"; ++i) {
                 game.Click(Market + "Section1/Board");
                 QThread::msleep(200);
             }
             return game.Text(board) == "上市板";
         }},
        {"topic words list",
         onMarket,
         Market + "Section2/Scroll View/Viewport/Content/Topics/TopicSection(Clone)/Topics/TopicBox(Clone)/Button",
         Rows + "Left",
         {},
         closeList},
        {"board word list", onMarket, seeAll, Rows + "Left", {}, closeList},
        {"search list",
         Then(onMarket, [](LiveGame& game) { return game.Type(Market + "Section1/Search/Input", "春"); }),
         Market + "Section1/Search/Button",
         Rows + "Left",
         {},
         closeList},
        {"stock detail",
         boardList,
         Rows + "Button",
         Detail + "Scroll/Content/Header/Name",
         {},
         Then(closeDetail, closeList)},
        {"buy form",
         wordDetail,
         Detail + "Bottom/1",
         Buy + "PriceInput",
         {},
         Then(Closing(Buy + "CloseButton", Buy + "PriceInput"), Then(closeDetail, closeList))},
        {"word order list",
         wordDetail,
         Detail + "Bottom/3",
         List + "Title",
         {},
         [=](LiveGame& game) {
             // Two lists are open now: the word's orders over the detail over the board's words.
             return game.Click(List + "CloseButton") && game.WaitShown(Detail + "Top/1", 5000) && Settle() &&
                    closeDetail(game) && closeList(game);
         }},
        {"my orders list",
         OnTab("3", Stocks + "Activity/Order"),
         Stocks + "Activity/Order",
         List + "Title",
         {},
         closeList},
        {"create word form",
         OnTab("3", Stocks + "2"),
         Stocks + "2",
         Create + "Bottom/ConfirmButton",
         {},
         Closing(Create + "TopBar/BackButton", Create + "Bottom/ConfirmButton")},
        {"inbox",
         OnTab("4", Social + "Header/MessageButton"),
         Social + "Header/MessageButton",
         Inbox + "Title",
         {},
         Closing(Inbox + "CloseButton", Inbox + "Title")},
    };
}

long ResidentKiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

double Percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    const size_t at = std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5));
    return values[at];
}

} // namespace

int main(int argc, char** argv)
{
    int reps = 12;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--reps=", 7) == 0)
            reps = std::max(1, std::atoi(argv[i] + 7));
    QCoreApplication app(argc, argv);
    if (!qEnvironmentVariableIsSet("ZISHI_BIN_DIR"))
        qputenv("ZISHI_BIN_DIR", QCoreApplication::applicationDirPath().toUtf8());
    if (!qEnvironmentVariableIsSet("ZISHI_SOURCE_DIR"))
        qputenv("ZISHI_SOURCE_DIR", ZISHI_SOURCE_DIR);

    LiveGame game;
    QString error;
    if (!game.StartServer(true, &error) || !game.StartClient(&error) || !game.SignIn("13900004001", &error)) {
        std::fprintf(stderr, "client_journey_bench: %s\n", error.toUtf8().constData());
        return 1;
    }
    game.WaitShown(Main + "Content/MainHomeTab", 10000);
    QThread::msleep(2500); // past the sign-in's toast

    std::printf("%-18s %9s %9s %9s  (ms from the tap to the first frame showing the reply, %d taps)\n", "screen",
                "median", "p95", "max", reps);
    int status = 0;
    const long residentBefore = ResidentKiB(game.ClientPid());
    int taps = 0;
    for (const Tap& tap : Journey()) {
        std::vector<double> times;
        for (int rep = 0; rep < reps; ++rep) {
            if (!tap.before(game) || !game.WaitShown(tap.control, 5000)) {
                std::fprintf(stderr, "client_journey_bench: %s: can not get to %s\n", tap.screen,
                             tap.control.toUtf8().constData());
                status = 1;
                break;
            }
            QElapsedTimer clock;
            clock.start();
            const bool shown = game.Click(tap.control) && game.WaitFrame(tap.shows, 10000, tap.text);
            const double ms = double(clock.nsecsElapsed()) / 1e6;
            if (!shown) {
                std::fprintf(stderr, "client_journey_bench: %s: no frame showed %s\n", tap.screen,
                             tap.shows.toUtf8().constData());
                status = 1;
                break;
            }
            times.push_back(ms);
            ++taps;
            QThread::msleep(400); // past the fade-in
            if (!tap.after(game)) {
                std::fprintf(stderr, "client_journey_bench: %s: can not get back\n", tap.screen);
                status = 1;
                break;
            }
        }
        if (!times.empty())
            std::printf("%-18s %9.1f %9.1f %9.1f\n", tap.screen, Percentile(times, 0.5), Percentile(times, 0.95),
                        *std::max_element(times.begin(), times.end()));
        std::fflush(stdout);
    }
    // Every tap opened a screen and closed it again: the client should hold no more than before.
    const long residentAfter = ResidentKiB(game.ClientPid());
    std::printf("client resident memory: %ld KiB before the taps, %ld KiB after %d of them (%.2f KiB per tap)\n",
                residentBefore, residentAfter, taps, taps ? double(residentAfter - residentBefore) / taps : 0.0);
    game.StopClient();
    game.StopServer();
    return status;
}
