#pragma once

// The statements the frame sends, exactly as it stores them (Oracle SQL), named so that the
// host database's tests run these very texts.
namespace velto::frame::statements {

// GetParametrosSessao: the hand-over rows in order, then their deletion.
inline constexpr const char *kSessionRows = "select * from velto.velto_session where name like '*BDE*%' order by n_value";
inline constexpr const char *kSessionRowsDelete = "delete velto.velto_session where name like '*BDE*%'";
// GetNomeEmpresa; binds :empresa as a float.
inline constexpr const char *kCompanyName = "select RAZAO_SOCIAL NOME from VELTO_FIS.EMPRESA WHERE Codigo_Empresa=:empresa";
// GetEmpresaAtual.
inline constexpr const char *kCurrentCompany = "select VELTO.PKG_VELTO.Get_Empresa EMPRESA from dual";
// GetDataServidor.
inline constexpr const char *kServerDate = "SELECT SYSDATE \"Data\" FROM DUAL";
// The data module's after-connect work and SetEmpresa; the latter binds :empresa as a float.
inline constexpr const char *kNlsParameters = "BEGIN VELTO.SET_NLS_PARAMETERS; END;";
inline constexpr const char *kSetCompany = "BEGIN VELTO.PKG_VELTO.SET_EMPRESA(:empresa); END;";

} // namespace velto::frame::statements
