/*
 * Tests sound playback without needing a device. PlaySound returns a serial id at once, the file
 * is loaded over later frames, and only then does the sound take one of its group's agents and
 * raise a success or failure event. The tests therefore pump frames between a request and its
 * check. They use short silent WAV files and looping sounds to fill groups, and they cover
 * replacement by priority, fades, cancelling and failures.
 */
#include "framework_io_support.h"

#include "engine/Log.h"
#include "framework/PlaySoundFailureEventArgs.h"
#include "framework/PlaySoundSuccessEventArgs.h"
#include "framework/ResourceComponent.h"
#include "framework/SoundComponent.h"
#include "framework/SoundGroup.h"

#include <QtEndian>
#include <gtest/gtest.h>

using fw::PlaySoundParams;
using fw::SoundComponent;

namespace {

// Builds a mono, 16-bit PCM file at 22050 samples per second. 2205 samples give 4410 data bytes,
// or 0.1 seconds.
QByteArray SilentWav(int samples)
{
    QByteArray data(samples * 2, '\0');
    QByteArray wav("RIFF");
    // The converted value is stored back in the parameter because the cast needs a variable with
    // an address. The file is little-endian whatever the machine's byte order.
    auto put32 = [&](quint32 v) { wav.append(reinterpret_cast<const char*>(&(v = qToLittleEndian(v))), 4); };
    auto put16 = [&](quint16 v) { wav.append(reinterpret_cast<const char*>(&(v = qToLittleEndian(v))), 2); };
    // Counts what follows this field: 4 bytes for WAVE, 24 for the fmt chunk, 8 for the data
    // chunk's header, then the samples.
    put32(36 + data.size());
    wav.append("WAVEfmt ");
    put32(16);
    put16(1);
    put16(1);
    put32(22050);
    // Bytes per second: 22050 samples of 2 bytes each.
    put32(44100);
    put16(2);
    put16(16);
    wav.append("data");
    put32(data.size());
    return wav + data;
}

const QString Click = QStringLiteral("Assets/GameMain/UI/UISounds/Click.wav");
const QString Theme = QStringLiteral("Assets/GameMain/Music/Theme.wav");

// CI machines have no audio output; the silent path is forced so the test means the same everywhere.
class SoundTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        iotest::WriteFile(m_Assets.filePath("GameMain/UI/UISounds/Click.wav"), SilentWav(2205));
        iotest::WriteFile(m_Assets.filePath("GameMain/Music/Theme.wav"), SilentWav(22050));
        m_Resource.SetReadOnlyPath(m_Assets.path());
        m_Sound.SetAssetLoader(&m_Resource);
        m_Sound.SetEventComponent(&m_Events);
        m_Sound.SetAudioAvailable(false);
        // The agent counts matter to the tests: Music can hold one sound at a time and Sound two.
        ASSERT_TRUE(m_Sound.AddSoundGroup("Music", 1));
        ASSERT_TRUE(m_Sound.AddSoundGroup("Sound", 2));
    }

    // A loop keeps its agent until it is stopped or replaced, even when silent, so tests use it to
    // occupy a group. The priority travels in params and decides who keeps an agent.
    int PlayLoop(const QString& group, int priority)
    {
        PlaySoundParams params;
        params.loop = true;
        params.priority = priority;
        return m_Sound.PlaySound(Theme, group, 0, params);
    }

    QTemporaryDir m_Assets;
    fw::ResourceComponent m_Resource;
    fw::EventComponent m_Events;
    SoundComponent m_Sound;
    iotest::Recorder<fw::PlaySoundSuccessEventArgs> m_Played{m_Events};
    iotest::Recorder<fw::PlaySoundFailureEventArgs> m_Failed{m_Events};
};

TEST_F(SoundTest, SilentMachinePlaysByLoggingAndKeepsTrack)
{
    Log::ClearHistory();
    const int id = m_Sound.PlaySound(Click, "Sound", 30, {}, std::any(7));
    EXPECT_GT(id, 0);
    EXPECT_TRUE(m_Sound.IsLoadingSound(id));
    // No agent is taken while the file is still loading.
    EXPECT_EQ(m_Sound.GetSoundGroup("Sound")->PlayingCount(), 0);

    ASSERT_TRUE(iotest::PumpUntil([&] { return !m_Played.received.empty(); }));
    const auto& played = m_Played.received.front();
    EXPECT_EQ(played.SerialId, id);
    EXPECT_EQ(played.SoundGroupName, "Sound");
    EXPECT_TRUE(played.Silent);
    EXPECT_EQ(std::any_cast<int>(played.UserData), 7);
    EXPECT_FALSE(m_Sound.IsLoadingSound(id));
    EXPECT_TRUE(Log::LastLines(20).join('\n').contains("Click.wav")) << "what would play is logged";

    // A silent one-shot has no length, so it frees its agent on the next frame; a loop holds it.
    iotest::PumpFrames(2);
    EXPECT_FALSE(m_Sound.IsPlayingSound(id));
    const int loop = PlayLoop("Music", 64);
    // Thirty frames are far more than the one-shot needed to free its agent.
    iotest::PumpFrames(30);
    EXPECT_TRUE(m_Sound.IsPlayingSound(loop));
}

TEST_F(SoundTest, MissingGroupOrFileFailsAndChangesNothing)
{
    // Fills the only Music agent at priority 1. The failing plays below ask with 100 and would win
    // it if an agent were claimed before the load had succeeded.
    const int music = PlayLoop("Music", 1);
    ASSERT_TRUE(iotest::PumpUntil([&] { return m_Sound.IsPlayingSound(music); }));

    struct Case
    {
        QString asset;
        QString group;
        const char* message;
    } cases[] = {
        {Click, "Voice", "Voice"},
        {Click, "", "does not exist"},
        {"Assets/GameMain/Sounds/Nope.wav", "Music", "Nope.wav"},
        {"Assets/../outside.wav", "Music", "invalid"},
    };
    for (const Case& c : cases)
        m_Sound.PlaySound(c.asset, c.group, 0, PlaySoundParams{.priority = 100});
    ASSERT_TRUE(iotest::PumpUntil([&] { return m_Failed.received.size() == std::size(cases); }));
    // Matched by index, so the failures must arrive in request order, although the first two fail
    // on the group and the last two on the file.
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_TRUE(m_Failed.received[i].ErrorMessage.contains(cases[i].message))
            << m_Failed.received[i].ErrorMessage.toStdString();

    EXPECT_TRUE(m_Sound.IsPlayingSound(music)) << "a failed play must not take the agent";
    EXPECT_FALSE(m_Sound.HasSoundGroup("Voice"));
    // Asking for the unknown group Voice must not create it.
    EXPECT_EQ(m_Sound.SoundGroupCount(), 2);
    EXPECT_FALSE(m_Sound.AddSoundGroup("Music", 3)) << "names are unique";
    EXPECT_FALSE(m_Sound.AddSoundGroup("", 1));
}

TEST_F(SoundTest, FullGroupDropsItsLowestPrioritySound)
{
    const int low = PlayLoop("Sound", 10);
    const int high = PlayLoop("Sound", 20);
    // Agents are handed out once the load is done, so a frame between the requests fixes who comes
    // first.
    iotest::PumpFrames(1);
    // The group holds 10 and 20. The new 15 beats the lowest, so 10 is dropped.
    const int middle = PlayLoop("Sound", 15);
    iotest::PumpFrames(1);
    EXPECT_FALSE(m_Sound.IsPlayingSound(low));
    EXPECT_TRUE(m_Sound.IsPlayingSound(high));
    EXPECT_TRUE(m_Sound.IsPlayingSound(middle));

    // 5 is below both 15 and 20, so the newcomer itself is refused and the failure carries its id.
    const int lower = PlayLoop("Sound", 5);
    ASSERT_TRUE(iotest::PumpUntil([&] { return !m_Failed.received.empty(); }));
    EXPECT_EQ(m_Failed.received.back().SerialId, lower);
    EXPECT_TRUE(m_Sound.IsPlayingSound(high) && m_Sound.IsPlayingSound(middle));

    // With this set, the new 15 may not push out the playing 15, and the sound already there
    // stays.
    m_Sound.GetSoundGroup("Sound")->SetAvoidBeingReplacedBySamePriority(true);
    const int same = PlayLoop("Sound", 15);
    iotest::PumpFrames(2);
    EXPECT_FALSE(m_Sound.IsPlayingSound(same));
    EXPECT_TRUE(m_Sound.IsPlayingSound(middle));
}

TEST_F(SoundTest, FadesFollowFramesAndGroupSettings)
{
    fw::SoundGroup* music = m_Sound.GetSoundGroup("Music");
    music->SetVolume(0.5f);
    PlaySoundParams params;
    params.loop = true;
    params.fadeInSeconds = 1;
    const int id = m_Sound.PlaySound(Theme, "Music", 20, params);
    // A frame of zero seconds lets the load finish and the sound start without moving the fade.
    iotest::PumpFrames(1, 0);
    const fw::SoundAgent* agent = music->FindAgent(id);
    ASSERT_NE(agent, nullptr);
    // 0.5 of the 1 second fade has passed, so the level is half of the group's 0.5, which is 0.25.
    iotest::PumpFrames(5, 0.1f);
    EXPECT_NEAR(agent->EffectiveVolume(), 0.25f, 0.02f);
    // The total is now 1.5 seconds, past the end of the fade, so the level must stop at the group
    // volume.
    iotest::PumpFrames(10, 0.1f);
    EXPECT_NEAR(agent->EffectiveVolume(), 0.5f, 1e-4f);
    music->SetMute(true);
    EXPECT_EQ(agent->EffectiveVolume(), 0.0f);
    music->SetMute(false);
    music->SetVolume(3);
    // A volume of 3 is cut to 1.
    EXPECT_EQ(music->Volume(), 1.0f);

    EXPECT_TRUE(m_Sound.StopSound(id, 0.5f));
    // 0.3 of the 0.5 seconds have passed, so the sound still holds its agent. Three more frames
    // reach 0.6 and end it.
    iotest::PumpFrames(3, 0.1f);
    EXPECT_TRUE(m_Sound.IsPlayingSound(id)) << "still fading out";
    EXPECT_LT(agent->EffectiveVolume(), 1.0f);
    iotest::PumpFrames(3, 0.1f);
    EXPECT_FALSE(m_Sound.IsPlayingSound(id));
    // The id is no longer in use, so there is nothing to stop.
    EXPECT_FALSE(m_Sound.StopSound(id));
}

TEST_F(SoundTest, StoppingLoadingSoundsCancelsThemQuietly)
{
    const int a = m_Sound.PlaySound(Click, "Sound");
    const int b = m_Sound.PlaySound(Click, "Sound");
    EXPECT_TRUE(m_Sound.StopSound(a));
    EXPECT_EQ(m_Sound.GetAllLoadingSoundSerialIds(), QList<int>{b});
    m_Sound.StopAllLoadingSounds();
    const int loop = PlayLoop("Music", 1);
    // The loop goes through the same pump as the cancelled sounds. If it is the only one to
    // report, their loads were dropped without any event.
    iotest::PumpFrames(3);
    ASSERT_EQ(m_Played.received.size(), 1);
    EXPECT_EQ(m_Played.received.front().SerialId, loop);
    EXPECT_TRUE(m_Failed.received.empty());
    m_Sound.StopAllLoadedSounds();
    EXPECT_FALSE(m_Sound.IsPlayingSound(loop));
}

// Leaves out the fixture so that audio detection is not overridden, and sets no event component.
// Whether the sound is heard depends on the machine, so only the end of loading is checked.
TEST(SoundDeviceTest, DetectsTheMachinesOutputsWithoutHanging)
{
    QTemporaryDir assets;
    iotest::WriteFile(assets.filePath("GameMain/UI/UISounds/Click.wav"), SilentWav(2205));
    fw::ResourceComponent resource;
    resource.SetReadOnlyPath(assets.path());
    SoundComponent sound;
    sound.SetAssetLoader(&resource);
    ASSERT_TRUE(sound.AddSoundGroup("UISound", 2));
    const int id = sound.PlaySound(Click, "UISound");
    iotest::PumpFrames(5);
    EXPECT_FALSE(sound.IsLoadingSound(id));
    sound.StopAllLoadedSounds();
}

} // namespace
