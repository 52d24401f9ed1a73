#pragma once

#include "ResultCode.h"

#include <QString>

// Values shared by the whole client. Setting keys are persistent names: never change them. The result
// codes of the game server (Code.code) are the protocol's: Constant::Success, Constant::Code, ...
struct Constant : ResultCode
{
    struct Setting
    {
        static inline const QString SoundGroupMuted = QStringLiteral("Setting.{0}Muted");
        static inline const QString SoundGroupVolume = QStringLiteral("Setting.{0}Volume");
        static inline const QString MusicMuted = QStringLiteral("Setting.MusicMuted");
        static inline const QString MusicVolume = QStringLiteral("Setting.MusicVolume");
        static inline const QString SoundMuted = QStringLiteral("Setting.SoundMuted");
        static inline const QString SoundVolume = QStringLiteral("Setting.SoundVolume");
        static inline const QString UISoundMuted = QStringLiteral("Setting.UISoundMuted");
        static inline const QString UISoundVolume = QStringLiteral("Setting.UISoundVolume");

        // The game server's address, host of both the gRPC service and the HTTP API, as it goes
        // before ":PORT" (an IPv6 address in brackets). Loopback until LocateServer() replaces it
        // from the build settings.
        static inline QString ServerIp = QStringLiteral("127.0.0.1");
        static constexpr int GamePort = 9898;
        static constexpr int ApiPort = 9899;
        // The ports in use: the defaults, unless the server address names the game port, in which
        // case the HTTP API is on the port after it, as the server's own defaults are.
        static inline int ServerGamePort = GamePort;
        static inline int ServerApiPort = ApiPort;
    };

    struct AssetPriority
    {
        static constexpr int ConfigAsset = 100;
        static constexpr int DataTableAsset = 100;
        static constexpr int DictionaryAsset = 100;
        static constexpr int FontAsset = 50;
        static constexpr int UIFormAsset = 50;
        static constexpr int SoundAsset = 30;
        static constexpr int UISoundAsset = 30;
        static constexpr int MusicAsset = 20;
        static constexpr int SceneAsset = 0;
    };

    enum class BoardTypeEnum : int { Collect = 1, Prepare = 3, Market = 4 };
    // OrderInfo.status as the server answers it.
    enum class OrderStatus : int { Open = 0, PartlyFilled = 1, Filled = 2, Cancelled = 3, Expired = 4 };
};
