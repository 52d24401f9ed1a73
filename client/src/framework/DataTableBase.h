#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <any>
#include <map>
#include <memory>
#include <typeindex>
#include <vector>

#include "framework/DataRowBase.h"

namespace fw {

class EventComponent;

// Rows of one type, by id.
//
// Text tables: one row per line; empty lines and lines starting with '#' are skipped.
// Binary tables (asset names ending in ".bytes"): a sequence of rows, each a 7-bit-encoded int32
// byte length followed by exactly that many bytes of row data; a row must use all of its bytes.
// A bad row or a duplicate id fails the whole parse with an error naming the row, and nothing of
// that parse is kept.
class DataTableBase : public QObject
{
    Q_OBJECT
  public:
    DataTableBase(std::type_index rowType, const QString& rowTypeName, const QString& name);
    ~DataTableBase() override;

    QString Name() const { return m_Name; }
    QString RowTypeName() const { return m_RowTypeName; }
    std::type_index RowType() const { return m_RowType; }
    // "<row type>" or "<row type>.<name>", used in messages.
    QString FullName() const;

    int Count() const { return static_cast<int>(m_Rows.size()); }
    bool HasDataRow(int id) const { return m_Rows.count(id) > 0; }
    DataRowBase* GetDataRowBase(int id) const;
    // In ascending id order.
    std::vector<DataRowBase*> GetAllDataRowBases() const;
    bool RemoveDataRow(int id) { return m_Rows.erase(id) > 0; }
    void RemoveAllDataRows() { m_Rows.clear(); }

    bool ParseData(const QString& text);
    bool ParseData(const QByteArray& bytes);
    // The error of the last failed parse or load.
    QString LastError() const { return m_LastError; }

    // Reads the asset through AssetLoader (".bytes" binary, anything else text) and fires
    // LoadDataTableSuccessEventArgs or LoadDataTableFailureEventArgs carrying `userData`.
    void ReadData(const QString& assetName, int priority, std::any userData = {});

    void SetEventComponent(EventComponent* events) { m_Events = events; }
    // The one set, else FrameworkEntry's; null when neither is there.
    EventComponent* Events() const;

  protected:
    virtual std::unique_ptr<DataRowBase> CreateRow() const = 0;

  private:
    bool Commit(std::map<int, std::unique_ptr<DataRowBase>> rows);
    bool Fail(const QString& error);

    std::type_index m_RowType;
    QString m_RowTypeName;
    QString m_Name;
    std::map<int, std::unique_ptr<DataRowBase>> m_Rows;
    QString m_LastError;
    EventComponent* m_Events = nullptr;
};

} // namespace fw
