#pragma once

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include <clocale>
#include <cstdlib>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

// The C library's locale as Qt leaves it for a player whose device writes decimals with a comma:
// QCoreApplication calls setlocale(LC_ALL, "") at start-up. An installed locale is used when there
// is one; otherwise one is compiled with localedef into a temporary folder, once per process.
class CommaLocale
{
  public:
    // Switches the whole process; the destructor switches back.
    CommaLocale()
    {
        const Source& source = Find();
        if (source.name.empty())
            return;
        m_Saved = std::setlocale(LC_ALL, nullptr);
        m_Active = Switch(source);
    }
    ~CommaLocale()
    {
        if (!m_Saved.empty())
            std::setlocale(LC_ALL, m_Saved.c_str());
    }
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;

    bool Active() const { return m_Active; }
    // Why there is no comma locale here, when there is none.
    static std::string Why() { return Find().why; }

  private:
    struct Source
    {
        std::string name;
        std::string path; // for LOCPATH; empty for an installed locale
        std::string why;
        std::unique_ptr<QTemporaryDir> folder;
    };

    static bool HasComma() { return std::localeconv()->decimal_point == std::string(","); }

    // LOCPATH is set only around the switch: with it set, glibc finds no installed locale, not
    // even the one to switch back to.
    static bool Switch(const Source& source)
    {
        if (source.path.empty())
            return std::setlocale(LC_ALL, source.name.c_str()) != nullptr && HasComma();
        const char* given = std::getenv("LOCPATH");
        const std::optional<std::string> saved = given ? std::optional<std::string>(given) : std::nullopt;
        setenv("LOCPATH", source.path.c_str(), 1);
        const bool switched = std::setlocale(LC_ALL, source.name.c_str()) != nullptr && HasComma();
        if (saved)
            setenv("LOCPATH", saved->c_str(), 1);
        else
            unsetenv("LOCPATH");
        return switched;
    }

    static const Source& Find()
    {
        static const Source found = [] {
            Source s;
            const std::string saved = std::setlocale(LC_ALL, nullptr);
            for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "ru_RU.UTF-8"}) {
                s.name = name;
                if (Switch(s)) {
                    std::setlocale(LC_ALL, saved.c_str());
                    return s;
                }
            }
            std::setlocale(LC_ALL, saved.c_str());
            s.folder = std::make_unique<QTemporaryDir>();
            s.name = "de_DE.UTF-8";
            s.path = s.folder->path().toStdString();
            QProcess localedef;
            localedef.setProcessChannelMode(QProcess::MergedChannels);
            localedef.start(QStringLiteral("localedef"),
                            {QStringLiteral("-i"), QStringLiteral("de_DE"), QStringLiteral("-f"),
                             QStringLiteral("UTF-8"), s.folder->filePath(QString::fromStdString(s.name))});
            // localedef may exit non-zero on mere warnings; whether the locale loads is what counts.
            const bool ran = localedef.waitForFinished(60000);
            const bool usable = Switch(s);
            std::setlocale(LC_ALL, saved.c_str());
            if (!usable) {
                s.why = "no decimal-comma locale is installed and localedef could not make de_DE.UTF-8 (" +
                        (ran ? localedef.readAll().trimmed().toStdString() : localedef.errorString().toStdString()) +
                        "); the Debian package 'locales' provides it";
                s.name.clear();
            }
            return s;
        }();
        return found;
    }

    std::string m_Saved;
    bool m_Active = false;
};

enum class NumericLocale { Process, DecimalComma };

inline void PrintTo(NumericLocale locale, std::ostream* out)
{
    *out << (locale == NumericLocale::DecimalComma ? "decimal comma" : "process locale");
}

// Runs a suite once in the process's own locale and once under a decimal comma.
class NumericLocaleTest : public ::testing::TestWithParam<NumericLocale>
{
  protected:
    void SetUp() override
    {
        if (GetParam() != NumericLocale::DecimalComma)
            return;
        m_Comma.emplace();
        if (!m_Comma->Active())
            GTEST_SKIP() << CommaLocale::Why();
    }
    void TearDown() override { m_Comma.reset(); }

  private:
    std::optional<CommaLocale> m_Comma;
};

inline std::string NumericLocaleName(const ::testing::TestParamInfo<NumericLocale>& info)
{
    return info.param == NumericLocale::DecimalComma ? "DecimalComma" : "ProcessLocale";
}
