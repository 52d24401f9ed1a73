#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <QByteArray>
#include <QString>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

// JSON text spelled from fuzzer bytes for the readers that map object members onto fields.
// Qt's parser is not instrumented, so raw bytes give the fuzzer no sign of getting closer to an
// object with the right member names, and the mapping code is never reached. Spelled here, most
// inputs are such objects, with every kind of value under the known names and under near
// misses, and the reader's result can be checked against what was written. The rest are raw
// bytes, other JSON values and cut-off objects.
class FuzzJson
{
  public:
    template <class Info, class T> struct Member
    {
        const char* name;
        T Info::*field;
    };
    template <class Info, class T> static Member<Info, T> Of(const char* name, T Info::*field) { return {name, field}; }

    // Spells an object with the members' names, reads it with `read` and checks the result
    // field by field; returns it for more checks.
    template <class Info, class... T>
    static std::unique_ptr<Info> Run(const uint8_t* data, size_t size, std::unique_ptr<Info> (*read)(const QByteArray&),
                                     Member<Info, T>... members)
    {
        const FuzzJson json(data, size, {Field{members.name, KindOf<T>()}...});
        std::unique_ptr<Info> info = read(json.Text());
        json.CheckResult(info != nullptr);
        if (info) {
            const Info defaults;
            (json.Check(members.name, (*info).*members.field, defaults.*members.field), ...);
        }
        return info;
    }

  private:
    enum class Kind { String, Bool, Int };
    struct Field
    {
        const char* name;
        Kind kind;
    };
    using Value = std::variant<QString, bool, int>;
    enum class Shape { Raw, Invalid, Object };

    FuzzJson(const uint8_t* data, size_t size, std::vector<Field> fields)
        : m_Data(data, size), m_Fields(std::move(fields))
    {
        switch (m_Data.ConsumeIntegralInRange(0, 15)) {
        case 0: {
            const std::vector<uint8_t> raw = m_Data.ConsumeRemainingBytes<uint8_t>();
            m_Text = QByteArray(reinterpret_cast<const char*>(raw.data()), qsizetype(raw.size()));
            m_Shape = Shape::Raw;
            return;
        }
        case 1:
            m_Text = NotAnObject();
            m_Shape = Shape::Invalid;
            return;
        case 2:
            m_Text = TopObject();
            m_Text.chop(m_Data.ConsumeIntegralInRange<qsizetype>(1, m_Text.size()));
            m_Shape = Shape::Invalid;
            return;
        default:
            m_Text = TopObject();
            m_Shape = Shape::Object;
        }
    }

    const QByteArray& Text() const { return m_Text; }

    // A reader gives null for an invalid text and a result for an object; raw bytes may be either.
    void CheckResult(bool gotResult) const
    {
        if ((m_Shape == Shape::Object && !gotResult) || (m_Shape == Shape::Invalid && gotResult))
            std::abort();
    }

    // The field holds what the object said under its name, or keeps its default when the member
    // was absent or of another kind. Unchecked for raw bytes and for names written twice.
    template <class T> void Check(const char* name, const T& actual, const T& defaultValue) const
    {
        if (m_Shape != Shape::Object || m_Repeated.count(name))
            return;
        const auto it = m_Taken.find(name);
        const T expected = it == m_Taken.end() ? defaultValue : std::get<T>(it->second);
        if (actual != expected)
            std::abort();
    }

    template <class T> static constexpr Kind KindOf()
    {
        if constexpr (std::is_same_v<T, QString>)
            return Kind::String;
        else if constexpr (std::is_same_v<T, bool>)
            return Kind::Bool;
        else
            return Kind::Int;
    }
    static constexpr int MaxDepth = 3;

    QByteArray NotAnObject()
    {
        switch (m_Data.ConsumeIntegralInRange(0, 3)) {
        case 0:
            return Array(0);
        case 1:
            return String().first;
        case 2:
            return Number().first;
        default:
            return m_Data.PickValueInArray({"true", "false", "null", ""});
        }
    }

    QByteArray TopObject()
    {
        QByteArray out = "{";
        const int members = m_Data.ConsumeIntegralInRange(0, 16);
        const char* space = m_Data.ConsumeBool() ? "\n  " : "";
        for (int i = 0; i < members && m_Data.remaining_bytes() > 0; ++i) {
            const QString name = Name();
            const Field* field = Find(name);
            if (i > 0)
                out += ',';
            out += space + Quoted(name, m_Data.ConsumeBool()) + ':' + space;
            out += MemberValue(field);
        }
        return out + '}';
    }

    // A field's name, one that differs from it in letter case only, or any text.
    QString Name()
    {
        const int pick = m_Data.ConsumeIntegralInRange<int>(0, int(m_Fields.size()) + 1);
        if (pick < int(m_Fields.size()))
            return QString::fromLatin1(m_Fields[std::size_t(pick)].name);
        if (pick == int(m_Fields.size()))
            return QString::fromLatin1(
                       m_Fields[m_Data.ConsumeIntegralInRange<std::size_t>(0, m_Fields.size() - 1)].name)
                .toLower();
        return QString::fromUtf8(m_Data.ConsumeRandomLengthString(16));
    }

    const Field* Find(const QString& name) const
    {
        for (const Field& f : m_Fields)
            if (name == QLatin1String(f.name))
                return &f;
        return nullptr;
    }

    // Writes a value and, for a known field, notes what the reader must take from it.
    QByteArray MemberValue(const Field* field)
    {
        std::optional<Value> taken;
        QByteArray text;
        switch (m_Data.ConsumeIntegralInRange(0, 5)) {
        case 0: {
            auto [t, s] = String();
            text = t;
            if (field && field->kind == Kind::String)
                taken = s;
            break;
        }
        case 1: {
            const bool b = m_Data.ConsumeBool();
            text = b ? "true" : "false";
            if (field && field->kind == Kind::Bool)
                taken = b;
            break;
        }
        case 2:
        case 3: {
            auto [t, d] = Number();
            text = t;
            // Whole numbers of the int32 range, and of the uint32 range wrapped, as hash codes are
            // written unsigned.
            if (field && field->kind == Kind::Int && d == std::floor(d) && d >= double(INT32_MIN) &&
                d <= double(UINT32_MAX))
                taken = int(std::uint32_t(std::int64_t(d)));
            break;
        }
        case 4:
            text = m_Data.ConsumeBool() ? Array(1) : Object(1);
            break;
        default:
            text = "null";
        }
        if (field) {
            const std::string name = field->name;
            if (m_Named.count(name))
                m_Repeated.insert(name);
            m_Named.insert(name);
            if (taken)
                m_Taken[name] = *taken;
            else
                m_Taken.erase(name);
        }
        return text;
    }

    QByteArray AnyValue(int depth)
    {
        switch (m_Data.ConsumeIntegralInRange(0, depth < MaxDepth ? 4 : 2)) {
        case 0:
            return String().first;
        case 1:
            return Number().first;
        case 2:
            return m_Data.PickValueInArray({"true", "false", "null"});
        case 3:
            return Array(depth + 1);
        default:
            return Object(depth + 1);
        }
    }

    QByteArray Array(int depth)
    {
        QByteArray out = "[";
        const int n = m_Data.ConsumeIntegralInRange(0, 4);
        for (int i = 0; i < n; ++i)
            out += (i > 0 ? "," : "") + AnyValue(depth);
        return out + ']';
    }

    QByteArray Object(int depth)
    {
        QByteArray out = "{";
        const int n = m_Data.ConsumeIntegralInRange(0, 4);
        for (int i = 0; i < n; ++i)
            out += (i > 0 ? "," : "") + Quoted(Name(), false) + ':' + AnyValue(depth);
        return out + '}';
    }

    std::pair<QByteArray, QString> String()
    {
        const QString s = QString::fromUtf8(m_Data.ConsumeRandomLengthString(24));
        return {Quoted(s, m_Data.ConsumeBool()), s};
    }

    // Escapes what JSON requires; with `escapeAll`, every character as \uXXXX, which the parser
    // must decode back to the same name or text.
    static QByteArray Quoted(const QString& s, bool escapeAll)
    {
        QString out = QStringLiteral("\"");
        for (const QChar c : s) {
            if (escapeAll || c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else if (c == u'"' || c == u'\\')
                out += u'\\' + QString(c);
            else
                out += c;
        }
        return (out + u'"').toUtf8();
    }

    // The text of a number and the value a JSON reader reads from it.
    std::pair<QByteArray, double> Number()
    {
        char buf[64];
        if (m_Data.ConsumeBool()) {
            // Over the whole range nearly every double is whole; near the 32-bit range and below
            // one, fractions are common.
            const double d = m_Data.ConsumeBool()   ? m_Data.ConsumeFloatingPoint<double>()
                             : m_Data.ConsumeBool() ? m_Data.ConsumeFloatingPointInRange(-0x1p33, 0x1p33)
                                                    : m_Data.ConsumeProbability<double>();
            if (!std::isfinite(d))
                return {"0", 0.0};
            return {QByteArray(buf, std::to_chars(buf, buf + sizeof buf, d).ptr - buf), d};
        }
        // Whole numbers near the edges the readers care about, or any 64-bit one.
        std::int64_t n = m_Data.PickValueInArray<std::int64_t>({
            0,
            -1,
            INT32_MIN,
            INT32_MAX,
            UINT32_MAX,
            std::int64_t(1) << 53,
            INT64_MIN,
            INT64_MAX,
        });
        if (m_Data.ConsumeBool())
            n = m_Data.ConsumeIntegral<std::int64_t>();
        std::int64_t moved = 0;
        if (!__builtin_add_overflow(n, m_Data.ConsumeIntegralInRange<std::int64_t>(-2, 2), &moved))
            n = moved;
        QByteArray text(buf, std::to_chars(buf, buf + sizeof buf, n).ptr - buf);
        // The same value as a fraction or with an exponent is still a whole number.
        text += m_Data.PickValueInArray({"", ".0", "e0", "E+0"});
        return {text, double(n)};
    }

    FuzzedDataProvider m_Data;
    const std::vector<Field> m_Fields;
    QByteArray m_Text;
    Shape m_Shape = Shape::Raw;
    std::map<std::string, Value> m_Taken;
    std::set<std::string> m_Named;
    std::set<std::string> m_Repeated;
};
