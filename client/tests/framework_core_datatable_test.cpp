/*
 * Checks the binary field reader first, then the data tables that parse rows from text or bytes.
 * FormRow is the sample row type: a table hands it one row at a time, through the text or the
 * binary overload of ParseDataRow. Small writer functions build the binary input, so their field
 * order has to match what FormRow reads. Parsing is all or nothing, and ReadData adds an
 * asynchronous load in front of it, with the result sent as an event.
 */
#include <gtest/gtest.h>

#include <QTest>
#include <cstring>

#include "engine/Log.h"
#include "framework/BinaryReader.h"
#include "framework/DataTableComponent.h"
#include "framework/EventComponent.h"
#include "framework/LoadDataTableFailureEventArgs.h"
#include "framework/LoadDataTableSuccessEventArgs.h"
#include "framework/TextRowReader.h"
#include "framework_core_asset_loader.h"

namespace {

// Both overloads fill the same fields and check Ok() once at the end, not after each read. A new
// field has to be added to both, and to FormBytes at the same position.
class FormRow : public fw::DataRowBase
{
  public:
    int Id() const override { return m_Id; }
    bool ParseDataRow(const QString& line) override
    {
        fw::TextRowReader r(line);
        // Skips column 0, which holds '#' on comment lines; the second Skip passes over column 2,
        // after the id.
        r.Skip();
        r.ReadInt32(m_Id);
        r.Skip();
        r.ReadString(AssetName);
        r.ReadString(UIGroupName);
        r.ReadBool(AllowMultiInstance);
        r.ReadBool(PauseCoveredUIForm);
        return r.Ok();
    }
    bool ParseDataRow(fw::BinaryReader& r) override
    {
        // The binary form has no columns to skip: the id comes first and the remaining fields
        // follow directly.
        r.Read7BitEncodedInt32(m_Id);
        r.ReadString(AssetName);
        r.ReadString(UIGroupName);
        r.ReadBool(AllowMultiInstance);
        r.ReadBool(PauseCoveredUIForm);
        return r.Ok();
    }

    QString AssetName;
    QString UIGroupName;
    bool AllowMultiInstance = false;
    bool PauseCoveredUIForm = false;

  private:
    int m_Id = 0;
};

// Writers for the binary format, so the tests state the bytes they mean.
QByteArray Int7(quint64 v)
{
    QByteArray out;
    // Writes 7 bits per byte, lowest group first, with the top bit set while more bytes follow.
    // For 300 the low group is 0x2c, written as 0xac, and the rest is 0x02. The loop body runs
    // before the test, so 0 still produces one byte.
    do {
        quint8 b = v & 0x7F;
        v >>= 7;
        if (v)
            b |= 0x80;
        out += char(b);
    } while (v);
    return out;
}
QByteArray Str(const QString& s)
{
    // The prefix counts UTF-8 bytes, not characters: two Chinese characters give a length of 6.
    const QByteArray u = s.toUtf8();
    return Int7(quint64(u.size())) + u;
}
QByteArray FormBytes(qint32 id, const QString& asset, const QString& group, bool multi, bool pause)
{
    // The cast to quint32 keeps a negative id at five bytes; widening it straight to 64 bits would
    // give ten. True is written as 7 for `pause` to show that a bool needn't be stored as 1.
    return Int7(quint32(id)) + Str(asset) + Str(group) + char(multi ? 1 : 0) + char(pause ? 7 : 0);
}
// Puts each row's byte length in front of it, which lets the table tell where a row ends and
// whether the row used all its bytes.
QByteArray Framed(const QList<QByteArray>& rows)
{
    QByteArray out;
    for (const QByteArray& r : rows)
        out += Int7(quint64(r.size())) + r;
    return out;
}

} // namespace

TEST(BinaryReader, SevenBitIntegers)
{
    // The zero case passes its length explicitly, because a QByteArray made from a plain C string
    // would stop at the zero byte. Negative values take all five bytes.
    const struct
    {
        QByteArray bytes;
        qint32 value;
    } cases[] = {
        {QByteArray("\x00", 1), 0},
        {"\x7f", 127},
        {"\x80\x01", 128},
        {"\xac\x02", 300},
        {"\xff\xff\xff\xff\x07", 0x7fffffff},
        {"\xff\xff\xff\xff\x0f", -1},
        {"\x80\x80\x80\x80\x08", std::numeric_limits<qint32>::min()},
    };
    for (const auto& c : cases) {
        fw::BinaryReader r(c.bytes);
        // Starts with a value that is in none of the cases, so a read that leaves it untouched
        // can't pass.
        qint32 v = 12345;
        EXPECT_TRUE(r.Read7BitEncodedInt32(v)) << c.value;
        EXPECT_EQ(v, c.value);
        EXPECT_TRUE(r.AtEnd());
        EXPECT_EQ(Int7(quint32(c.value)), c.bytes) << "writer and reader agree on " << c.value;
    }
    // As a 64-bit value -2 has all its high bits set and takes ten bytes.
    fw::BinaryReader r64(Int7(quint64(-2)));
    qint64 v64 = 0;
    EXPECT_TRUE(r64.Read7BitEncodedInt64(v64));
    EXPECT_EQ(v64, -2);
}

TEST(BinaryReader, RejectsOverlongAndTruncatedInput)
{
    // Four bytes carry 28 bits, so the fifth may add only 4 more and can be at most 0x0f. That is
    // why 0x0f is accepted above and 0x1f is refused here, and why a fifth byte that asks for a
    // sixth is refused too.
    const QByteArray bad[] = {
        QByteArray("\x80", 1),                 // continuation with nothing after it
        QByteArray("\xff\xff\xff\xff\x1f", 5), // fifth byte needs more than 32 bits
        QByteArray("\x80\x80\x80\x80\x80\x01", 6),
        QByteArray(),
    };
    for (const QByteArray& b : bad) {
        fw::BinaryReader r(b);
        qint32 v = 99;
        EXPECT_FALSE(r.Read7BitEncodedInt32(v)) << b.toHex().toStdString();
        // A failed read must leave the output variable as it was.
        EXPECT_EQ(v, 99);
        EXPECT_FALSE(r.Ok());
    }

    // A string that claims more bytes than remain, a truncated float, invalid UTF-8.
    fw::BinaryReader s(Int7(10) + "abc");
    QString text = "untouched";
    EXPECT_FALSE(s.ReadString(text));
    EXPECT_EQ(text, QString("untouched"));
    float f = 0;
    // Three bytes remain where a float needs four.
    EXPECT_FALSE(fw::BinaryReader(QByteArray("\x00\x00\x80", 3)).ReadFloat(f));
    // 0xc3 opens a two-byte UTF-8 sequence, and 0x28 can't be its second byte.
    EXPECT_FALSE(fw::BinaryReader(Int7(2) + "\xc3\x28").ReadString(text));

    // Failures are sticky: a later read that would fit still fails.
    fw::BinaryReader sticky(QByteArray("\x80\x80\x80\x80\x7f", 5) + char(1));
    qint32 v = 0;
    bool flag = false;
    // The fifth byte, 0x7f, holds more than the 4 bits that still fit.
    EXPECT_FALSE(sticky.Read7BitEncodedInt32(v));
    EXPECT_FALSE(sticky.ReadBool(flag));
}

TEST(BinaryReader, FloatsAndBools)
{
    float one = 1.5f;
    QByteArray bytes(reinterpret_cast<const char*>(&one), 4); // little-endian host
    bytes += char(0);
    bytes += char(2);
    fw::BinaryReader r(bytes);
    float f = 0;
    // Each flag starts as the opposite of what is expected, so the checks prove that both were
    // written.
    bool a = true;
    bool b = false;
    EXPECT_TRUE(r.ReadFloat(f) && r.ReadBool(a) && r.ReadBool(b));
    EXPECT_FLOAT_EQ(f, 1.5f);
    EXPECT_FALSE(a);
    EXPECT_TRUE(b) << "any non-zero byte is true";
}

TEST(DataTable, TextRowsTrimQuotesSkipCommentsAndIgnoreColumnsZeroAndTwo)
{
    fw::DataTableComponent tables;
    auto* table = tables.CreateDataTable<FormRow>();
    ASSERT_NE(table, nullptr);
    // The columns are: 0 empty, 1 id, 2 ignored, 3 asset, 4 group, 5 and 6 flags. The second data
    // row quotes every value, the id included, and the flags use different letter cases.
    const QString text = "#\tUI Form\t\t\t\t\t\r\n"
                         "#\tId\t\tAssetName\tUIGroupName\tAllowMultiInstance\tPauseCoveredUIForm\r\n"
                         "\n"
                         "\t1\t\tDialogForm\tDefault\tFalse\tTRUE\r\n"
                         "\t\"12\"\t\"main screen\"\t\"MainForm\"\t\"Default\"\t\"true\"\t\"false\"\n";
    ASSERT_TRUE(table->ParseData(text)) << table->LastError().toStdString();
    EXPECT_EQ(table->Count(), 2);
    const FormRow* dialog = table->GetDataRow(1);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->AssetName, QString("DialogForm"));
    EXPECT_EQ(dialog->UIGroupName, QString("Default"));
    EXPECT_FALSE(dialog->AllowMultiInstance);
    EXPECT_TRUE(dialog->PauseCoveredUIForm);
    const FormRow* main = table->GetDataRow(12);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->AssetName, QString("MainForm"));
    EXPECT_TRUE(main->AllowMultiInstance);
    // Looking up an unknown id gives null and not an error.
    EXPECT_EQ(table->GetDataRow(2), nullptr);
    EXPECT_EQ(table->GetAllDataRows().size(), 2u);
    EXPECT_EQ(tables.GetDataTable<FormRow>(), table);
}

TEST(DataTable, ABadRowOrDuplicateIdFailsTheWholeParse)
{
    const struct
    {
        QString text;
        QString message;
    } cases[] = {
        {"\t1\t\tA\tDefault\tfalse\tfalse\n\tx\t\tB\tDefault\tfalse\tfalse\n", "at line 2"},
        {"\t1\t\tA\tDefault\tfalse\tfalse\n\t2\t\tB\tDefault\tfalse\n", "at line 2"},
        {"\t1\t\tA\tDefault\tfalse\tfalse\n\t2\t\tB\tDefault\tyes\tfalse\n", "at line 2"},
        {"#\n\t1\t\tA\tDefault\tfalse\tfalse\n\t1\t\tB\tDefault\tfalse\tfalse\n", "second row with id '1' at line 3"},
    };
    for (const auto& c : cases) {
        // A new component for each case, so the count of 0 below speaks of this parse alone.
        fw::DataTableComponent tables;
        auto* table = tables.CreateDataTable<FormRow>();
        EXPECT_FALSE(table->ParseData(c.text));
        EXPECT_TRUE(table->LastError().contains(c.message)) << table->LastError().toStdString();
        EXPECT_EQ(table->Count(), 0) << "rows before the bad one are not kept";
    }
}

TEST(DataTable, BinaryRowsAndTruncatedBuffers)
{
    // The ids take one, two and five bytes, so the cuts below also fall inside longer integers.
    const QList<QByteArray> rows = {FormBytes(1, "DialogForm", "Default", false, true),
                                    FormBytes(128, "\u516c\u544a", "Default", true, false),
                                    FormBytes(-5, "Negative", "Default", false, false)};
    const QByteArray good = Framed(rows);
    QList<qsizetype> rowEnds;
    // Adds up where each framed row ends. The first row is 22 bytes plus a one-byte length, so a
    // cut at 23 leaves a complete one-row buffer. Such cuts are valid input and are left out of
    // the loop below.
    for (qsizetype i = 1; i <= rows.size(); ++i)
        rowEnds << Framed(rows.mid(0, i)).size();
    {
        fw::DataTableComponent tables;
        auto* table = tables.CreateDataTable<FormRow>();
        ASSERT_TRUE(table->ParseData(good)) << table->LastError().toStdString();
        EXPECT_EQ(table->Count(), 3);
        ASSERT_NE(table->GetDataRow(128), nullptr);
        EXPECT_EQ(table->GetDataRow(128)->AssetName, QString("\u516c\u544a"));
        EXPECT_TRUE(table->GetDataRow(128)->AllowMultiInstance);
        EXPECT_TRUE(table->GetDataRow(1)->PauseCoveredUIForm);
        ASSERT_NE(table->GetDataRow(-5), nullptr);
    }
    // Every cut inside a row fails cleanly and keeps nothing.
    for (qsizetype cut = 1; cut < good.size(); ++cut) {
        if (rowEnds.contains(cut))
            continue;
        // Each cut gets a fresh table, so rows from an earlier round can't hide a partial result.
        fw::DataTableComponent tables;
        auto* table = tables.CreateDataTable<FormRow>();
        const QByteArray truncated = good.left(cut);
        const bool ok = table->ParseData(truncated);
        EXPECT_FALSE(ok) << "cut at " << cut;
        EXPECT_EQ(table->Count(), 0);
    }
    // A row that does not use all of its bytes is a format mismatch, not silently accepted.
    fw::DataTableComponent tables;
    auto* table = tables.CreateDataTable<FormRow>();
    // The extra byte is added before framing, so the length covers it and the row parser is left
    // with one unread byte. Binary errors name the row, as there are no lines to count.
    EXPECT_FALSE(table->ParseData(Framed({FormBytes(1, "A", "B", false, false) + "x"})));
    EXPECT_TRUE(table->LastError().contains("row 1")) << table->LastError().toStdString();
}

TEST(DataTable, RegistryCreatesTablesByClassNameAndTheComponentKeepsOnePerName)
{
    // The registry is shared by the whole process and refuses a name it already holds, so a
    // leftover entry would make the Register below fail. The test removes its own entry at the end
    // for the same reason.
    fw::DataRowRegistry::Unregister("Test.DRForm");
    ASSERT_TRUE(fw::DataRowRegistry::Register<FormRow>("Test.DRForm"));
    EXPECT_FALSE(fw::DataRowRegistry::Register<FormRow>("Test.DRForm"));
    EXPECT_TRUE(fw::DataRowRegistry::Has("Test.DRForm"));
    EXPECT_FALSE(fw::DataRowRegistry::Has("Test.DRNothing"));

    fw::DataTableComponent tables;
    fw::DataTableBase* plain = tables.CreateDataTable("Test.DRForm");
    // The same row type may have several tables as long as their names differ.
    fw::DataTableBase* named = tables.CreateDataTable("Test.DRForm", "Extra");
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(tables.CreateDataTable("Test.DRForm"), nullptr) << "one table per type and name";
    EXPECT_EQ(tables.CreateDataTable("Test.DRNothing"), nullptr);
    // Looking up by C++ type finds the table that was created by class name, because the
    // registration ties the two together.
    EXPECT_EQ(tables.GetDataTable<FormRow>(), plain);
    EXPECT_EQ(tables.GetDataTable<FormRow>("Extra"), named);
    EXPECT_EQ(named->FullName(), QString("Test.DRForm.Extra"));
    EXPECT_EQ(tables.Count(), 2);
    // Removing the named table must leave the unnamed one of the same type in place.
    EXPECT_TRUE(tables.DestroyDataTable<FormRow>("Extra"));
    EXPECT_FALSE(tables.HasDataTable<FormRow>("Extra"));
    EXPECT_TRUE(tables.HasDataTable("Test.DRForm"));
    fw::DataRowRegistry::Unregister("Test.DRForm");
}

TEST(DataTable, ReadDataPicksTheFormatByExtensionAndReports)
{
    MemoryAssetLoader loader;
    // The text file holds id 1 and the binary file id 2, so the lookups at the end show that each
    // table got its own file's row.
    loader.Put("Assets/GameMain/DataTables/UIForm.txt", "\t1\t\tDialogForm\tDefault\tFalse\tTRUE\n");
    loader.Put("Assets/GameMain/DataTables/UIForm.bytes", Framed({FormBytes(2, "MainForm", "Default", false, false)}));
    // Parsing fails on the id, after the load itself has succeeded.
    loader.Put("Assets/GameMain/DataTables/Broken.txt", "\tnot-a-number\n");
    fw::EventComponent events;
    fw::DataTableComponent tables;
    tables.SetEventComponent(&events);
    QStringList seen;
    events.Subscribe(fw::LoadDataTableSuccessEventArgs::EventId, [&](QObject*, const fw::GameEventArgs& e) {
        const auto& a = static_cast<const fw::LoadDataTableSuccessEventArgs&>(e);
        seen << "ok " + a.AssetName + " " + a.DataTableName;
    });
    events.Subscribe(fw::LoadDataTableFailureEventArgs::EventId, [&](QObject*, const fw::GameEventArgs& e) {
        const auto& a = static_cast<const fw::LoadDataTableFailureEventArgs&>(e);
        seen << "failed " + a.AssetName + " " + a.ErrorMessage;
    });

    tables.CreateDataTable<FormRow>()->ReadData("Assets/GameMain/DataTables/UIForm.txt", 100);
    tables.CreateDataTable<FormRow>("Binary")->ReadData("Assets/GameMain/DataTables/UIForm.bytes", 100);
    tables.CreateDataTable<FormRow>("Broken")->ReadData("Assets/GameMain/DataTables/Broken.txt", 100);
    // A table destroyed before its asset arrives reports nothing and does not crash.
    tables.CreateDataTable<FormRow>("Gone")->ReadData("Assets/GameMain/DataTables/UIForm.txt", 100);
    // The request is already under way but its answer can't arrive before the event loop runs, so
    // the table is gone by then.
    tables.DestroyDataTable<FormRow>("Gone");
    QTRY_COMPARE_WITH_TIMEOUT(seen.size(), 3, 2000);
    // Three results are already in. The extra wait gives an unwanted fourth one, from the
    // destroyed table, time to show up before the count is checked again.
    QTest::qWait(20);
    EXPECT_EQ(seen.size(), 3);

    // The unnamed table reports an empty name, which leaves the trailing space.
    EXPECT_TRUE(seen.contains("ok Assets/GameMain/DataTables/UIForm.txt "));
    EXPECT_TRUE(seen.contains("ok Assets/GameMain/DataTables/UIForm.bytes Binary"));
    // value(0) turns a missing entry into an empty string, so the check fails instead of reading
    // past the list.
    EXPECT_EQ(seen.filter("failed Assets/GameMain/DataTables/Broken.txt").value(0).contains("line 1"), true);
    EXPECT_NE(tables.GetDataTable<FormRow>()->GetDataRow(1), nullptr);
    EXPECT_NE(tables.GetDataTable<FormRow>("Binary")->GetDataRow(2), nullptr);
}
