/*
 * Checks how sound group settings move between the group, the settings store and the preferences
 * file, and what happens with unknown groups and ids. Mute and SetVolume change the group, store
 * the value and save the file, while Apply changes group and store but leaves saving to its
 * caller, returning whether a save is due. Each test gets a fresh directory, settings component
 * and sound component, published through GameEntry.
 */
#include "core/GameEntry.h"
#include "app/SoundExtension.h"
#include "engine/Log.h"
#include "framework/SettingComponent.h"
#include "framework/SoundComponent.h"
#include "framework/SoundGroup.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Searches the last 100 log lines, so clearing the history first decides which messages can match.
bool LogHas(const QString& text)
{
    for (const QString& line : Log::LastLines(100))
        if (line.contains(text))
            return true;
    return false;
}

class SoundExtensionTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        settings = std::make_unique<fw::SettingComponent>(SettingsPath());
        sound = std::make_unique<fw::SoundComponent>();
        // The tests look at group state and stored values, for which no audio output is needed.
        sound->SetAudioAvailable(false);
        sound->AddSoundGroup(QStringLiteral("Music"), 1);
        GameEntry::Setting = settings.get();
        GameEntry::Sound = sound.get();
        Log::ClearHistory();
    }
    void TearDown() override
    {
        // The globals point at objects this fixture owns, so they are cleared before those are
        // destroyed.
        GameEntry::Setting = nullptr;
        GameEntry::Sound = nullptr;
    }
    QString SettingsPath() const { return dir.filePath(QStringLiteral("preferences.ini")); }

    QTemporaryDir dir;
    std::unique_ptr<fw::SettingComponent> settings;
    std::unique_ptr<fw::SoundComponent> sound;
};

TEST_F(SoundExtensionTest, GroupChangesAreAppliedStoredAndSaved)
{
    SoundExtension::Mute(QStringLiteral("Music"), true);
    SoundExtension::SetVolume(QStringLiteral("Music"), 0.3f);

    EXPECT_TRUE(sound->GetSoundGroup(QStringLiteral("Music"))->Mute());
    EXPECT_FLOAT_EQ(SoundExtension::GetVolume(QStringLiteral("Music")), 0.3f);
    EXPECT_TRUE(SoundExtension::IsMuted(QStringLiteral("Music")));

    // Saved, not just held: a fresh component on the same file reads the values back.
    fw::SettingComponent reread(SettingsPath());
    reread.Load();
    // The fallbacks differ from the expected values, so a key missing from the file fails the
    // check.
    EXPECT_TRUE(reread.GetBool(QStringLiteral("Setting.MusicMuted"), false));
    EXPECT_FLOAT_EQ(reread.GetFloat(QStringLiteral("Setting.MusicVolume"), 1.0f), 0.3f);
}

// Start-up puts the stored values back on the groups at every launch and writes the file only when
// that left the settings holding something the file lacks: each write is a synchronous flush.
TEST_F(SoundExtensionTest, ApplyingTheStoredValuesAsksForASaveOnlyWhenTheyChange)
{
    const QString music = QStringLiteral("Music");
    struct Step
    {
        const char* what;
        bool mute;
        float volume;
        bool changed;
    };
    // The steps build on each other. Step three is a change because 0.6 replaces the stored 0.3,
    // and step four because only the mute flag differs; the repeats in between return false.
    const Step steps[] = {
        {"first launch: nothing stored yet", false, 0.3f, true},
        {"the same values again", false, 0.3f, false},
        {"another volume", false, 0.6f, true},
        {"muted", true, 0.6f, true},
        {"unchanged once more", true, 0.6f, false},
    };
    for (const Step& step : steps) {
        EXPECT_EQ(SoundExtension::Apply(music, step.mute, step.volume), step.changed) << step.what;
        EXPECT_EQ(SoundExtension::IsMuted(music), step.mute) << step.what;
        EXPECT_FLOAT_EQ(SoundExtension::GetVolume(music), step.volume) << step.what;
        // The fallback is the opposite of what is expected, and -1 below is no volume of any step,
        // so a value that wasn't stored can't pass.
        EXPECT_EQ(settings->GetBool(QStringLiteral("Setting.MusicMuted"), !step.mute), step.mute) << step.what;
        EXPECT_FLOAT_EQ(settings->GetFloat(QStringLiteral("Setting.MusicVolume"), -1.0f), step.volume) << step.what;
    }
    // Only one of the two values stored (an older build's file): the other is missing, so a save is due.
    settings->RemoveSetting(QStringLiteral("Setting.MusicVolume"));
    // Both arguments equal the last step's, so true can come only from the missing volume key.
    EXPECT_TRUE(SoundExtension::Apply(music, true, 0.6f));
    // Nothing is written by Apply itself.
    EXPECT_FALSE(QFileInfo::exists(SettingsPath()));
    // The group doesn't exist, so nothing is stored and no save is asked for.
    EXPECT_FALSE(SoundExtension::Apply(QStringLiteral("Voice"), true, 1.0f));
}

// Runs the setters and getters with an unknown name and with an empty one, which has its own
// warning text.
TEST_F(SoundExtensionTest, GroupThatDoesNotExistChangesNoSettingAndOnlyWarns)
{
    struct Case
    {
        QString group;
        QString warning;
    };
    const Case cases[] = {
        {QStringLiteral("Voice"), QStringLiteral("Sound group 'Voice' is invalid.")},
        {QString(), QStringLiteral("Sound group is invalid.")},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so a warning found below comes from this case.
        Log::ClearHistory();
        SoundExtension::Mute(c.group, true);
        SoundExtension::SetVolume(c.group, 0.5f);
        // For a missing group the getters answer as for silence: muted, with volume 0.
        EXPECT_TRUE(SoundExtension::IsMuted(c.group));
        EXPECT_EQ(SoundExtension::GetVolume(c.group), 0.0f);
        EXPECT_TRUE(LogHas(c.warning)) << c.group.toStdString();
        // No key may be created under the bad name, or it would end up in the preferences file.
        EXPECT_EQ(settings->Count(), 0) << c.group.toStdString();
    }
    EXPECT_FALSE(sound->GetSoundGroup(QStringLiteral("Music"))->Mute());

    // The same check on the file's side: loading it into a new component gives no entries.
    fw::SettingComponent reread(SettingsPath());
    reread.Load();
    EXPECT_EQ(reread.Count(), 0);
}

// The fixture sets up no data tables, so each id misses. All three calls return false and log a
// warning naming the kind of sound and the id.
TEST_F(SoundExtensionTest, UnknownTableIdsWarnAndPlayNothing)
{
    EXPECT_FALSE(SoundExtension::PlayMusic(7));
    EXPECT_TRUE(LogHas(QStringLiteral("Can not load music '7' from data table.")));
    EXPECT_FALSE(SoundExtension::PlaySound(8));
    EXPECT_TRUE(LogHas(QStringLiteral("Can not load sound '8' from data table.")));
    EXPECT_FALSE(SoundExtension::PlayUISound(9));
    EXPECT_TRUE(LogHas(QStringLiteral("Can not load UI sound '9' from data table.")));
}

} // namespace
