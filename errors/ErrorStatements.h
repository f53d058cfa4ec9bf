#pragma once

// The statement the error dialog sends, exactly as it stores it (Oracle SQL), named so that
// the host database's tests run this very text.
namespace velto::errors::statements {

// TranslateMessage: the user's text for a raw message, bound as text to :1.
inline constexpr const char *kTranslateMessage = "select velto.pkg_erro.mensagem_erro(:1) mensagem from dual";

} // namespace velto::errors::statements
