#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <vector>

// Name maps between the host database's bill columns and the fields of the bank-slip
// registration service (PlugBoleto). Built when the library is loaded, freed when it is
// unloaded; nothing in the library reads them.
namespace velto::bankslip {

// JSON value types, in their ordinal order (0 to 6).
enum TJSONTipoCampo { tpString, tpNumeric, tpInteger, tpBoolean, tpDate, tpDateTime, tpMoney };

// One map entry.
class TDeDadosParaJSON
{
public:
    TDeDadosParaJSON(const QString &ANomeColunaDataSet, TJSONTipoCampo ATipoDoCampoJSon,
                     const QString &ANomeColunaAPI);

    const QString &NomeColunaDataSet() const { return FNomeColunaDataSet; }
    const QString &NomeColunaAPI() const { return FNomeColunaAPI; }
    TJSONTipoCampo TipoDoCampoJSON() const { return FTipoDoCampoJSON; }
    void SetNomeColunaDataSet(const QString &value) { FNomeColunaDataSet = value; }
    void SetNomeColunaAPI(const QString &value) { FNomeColunaAPI = value; }
    void SetTipoDoCampoJSON(TJSONTipoCampo value) { FTipoDoCampoJSON = value; }

private:
    QString FNomeColunaDataSet;
    QString FNomeColunaAPI;
    TJSONTipoCampo FTipoDoCampoJSON;
};

// A plain string list (insertion order, duplicates allowed) with one entry object attached
// to each string; the list owns the objects.
class TListaCampos
{
public:
    struct Item {
        QString key;
        std::unique_ptr<TDeDadosParaJSON> object;
    };

    void AddObject(const QString &key, std::unique_ptr<TDeDadosParaJSON> object)
    {
        m_items.push_back({key, std::move(object)});
    }
    int Count() const { return int(m_items.size()); }
    const QString &Strings(int index) const { return m_items.at(size_t(index)).key; }
    // Throws std::out_of_range for an index outside the list.
    TDeDadosParaJSON *Objects(int index) const { return m_items.at(size_t(index)).object.get(); }
    // Takes the entry out of the list (the string stays, with no object).
    std::unique_ptr<TDeDadosParaJSON> TakeObject(int index) { return std::move(m_items.at(size_t(index)).object); }
    // Index of the first string equal to `key` without regard to case, or -1.
    int IndexOf(const QString &key) const;

private:
    std::vector<Item> m_items;
};

// The five maps; null before initializeMaps and after finalizeMaps.
extern TListaCampos *ListaCamposTitulo;
extern TListaCampos *ListaCamposImpressao;
extern TListaCampos *ListaCamposCedente;
extern TListaCampos *ListaCamposConta;
extern TListaCampos *ListaCamposConvenio;

// Load-time work of the unit: builds the five maps (once; a second call does nothing).
void initializeMaps();

// Unload-time work: frees every entry object and the lists. A failure while one entry is
// fetched or freed is swallowed and the walk goes on; the entry is freed all the same.
// `beforeFree` runs on each entry just before it is freed (tests use it to make one fail).
void finalizeMaps(const std::function<void(TDeDadosParaJSON *)> &beforeFree = {});

} // namespace velto::bankslip
