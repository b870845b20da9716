// OpenSSL opened on first use. The player's code calls OpenSSL (hashes, Base64, the cart's
// cipher and key derivation, TLS for the network clients) through the functions defined here,
// which open libcrypto or libssl the first time one of theirs is called: linked in, the two
// would be loaded and bound (eagerly: they are built to bind every symbol at load) by every start
// of the player, for the few runs that use them. They stay the system's libraries, so security
// updates reach the player as they reach everything else (veltobase/library_on_demand.hpp).
#include <atomic>

#include "veltobase/library_on_demand.hpp"

// Hidden: the definitions below serve this program's own calls, never another library's.
#pragma GCC visibility push(hidden)
#include <openssl/bio.h>
#include <openssl/conf.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

// X(return type, name, (parameters), (arguments)) for every function used, by library.
#define VELTO_LIBCRYPTO_FUNCTIONS(X)                                                               \
    X(long, BIO_ctrl, (BIO * bp, int cmd, long larg, void* parg), (bp, cmd, larg, parg))           \
    X(size_t, BIO_ctrl_pending, (BIO * b), (b))                                                    \
    X(int, BIO_free, (BIO * a), (a))                                                               \
    X(int, BIO_new_bio_pair, (BIO * *bio1, size_t writebuf1, BIO * *bio2, size_t writebuf2),       \
      (bio1, writebuf1, bio2, writebuf2))                                                          \
    X(int, BIO_read, (BIO * b, void* data, int dlen), (b, data, dlen))                             \
    X(int, BIO_write, (BIO * b, const void* data, int dlen), (b, data, dlen))                      \
    X(void, CRYPTO_free, (void* ptr, const char* file, int line), (ptr, file, line))               \
    X(void, ERR_clear_error, (void), ())                                                           \
    X(unsigned long, ERR_get_error, (void), ())                                                    \
    X(const char*, ERR_lib_error_string, (unsigned long e), (e))                                   \
    X(const char*, ERR_reason_error_string, (unsigned long e), (e))                                \
    X(int, EVP_CIPHER_CTX_ctrl, (EVP_CIPHER_CTX * ctx, int type, int arg, void* ptr),              \
      (ctx, type, arg, ptr))                                                                       \
    X(void, EVP_CIPHER_CTX_free, (EVP_CIPHER_CTX * c), (c))                                        \
    X(EVP_CIPHER_CTX*, EVP_CIPHER_CTX_new, (void), ())                                             \
    X(int, EVP_DecodeBlock, (unsigned char* t, const unsigned char* f, int n), (t, f, n))          \
    X(int, EVP_DecryptFinal_ex, (EVP_CIPHER_CTX * ctx, unsigned char* outm, int* outl),            \
      (ctx, outm, outl))                                                                           \
    X(int, EVP_DecryptInit_ex,                                                                     \
      (EVP_CIPHER_CTX * ctx, const EVP_CIPHER* cipher, ENGINE* impl, const unsigned char* key,     \
       const unsigned char* iv),                                                                   \
      (ctx, cipher, impl, key, iv))                                                                \
    X(int, EVP_DecryptUpdate,                                                                      \
      (EVP_CIPHER_CTX * ctx, unsigned char* out, int* outl, const unsigned char* in, int inl),     \
      (ctx, out, outl, in, inl))                                                                   \
    X(int, EVP_DigestFinal_ex, (EVP_MD_CTX * ctx, unsigned char* md, unsigned int* s),             \
      (ctx, md, s))                                                                                \
    X(int, EVP_DigestInit_ex, (EVP_MD_CTX * ctx, const EVP_MD* type, ENGINE* impl),                \
      (ctx, type, impl))                                                                           \
    X(int, EVP_DigestUpdate, (EVP_MD_CTX * ctx, const void* d, size_t cnt), (ctx, d, cnt))         \
    X(int, EVP_EncodeBlock, (unsigned char* t, const unsigned char* f, int n), (t, f, n))          \
    X(int, EVP_EncryptFinal_ex, (EVP_CIPHER_CTX * ctx, unsigned char* out, int* outl),             \
      (ctx, out, outl))                                                                            \
    X(int, EVP_EncryptInit_ex,                                                                     \
      (EVP_CIPHER_CTX * ctx, const EVP_CIPHER* cipher, ENGINE* impl, const unsigned char* key,     \
       const unsigned char* iv),                                                                   \
      (ctx, cipher, impl, key, iv))                                                                \
    X(int, EVP_EncryptUpdate,                                                                      \
      (EVP_CIPHER_CTX * ctx, unsigned char* out, int* outl, const unsigned char* in, int inl),     \
      (ctx, out, outl, in, inl))                                                                   \
    X(void, EVP_MD_CTX_free, (EVP_MD_CTX * ctx), (ctx))                                            \
    X(EVP_MD_CTX*, EVP_MD_CTX_new, (void), ())                                                     \
    X(int, EVP_PKEY_CTX_add1_hkdf_info,                                                            \
      (EVP_PKEY_CTX * ctx, const unsigned char* info, int infolen), (ctx, info, infolen))          \
    X(void, EVP_PKEY_CTX_free, (EVP_PKEY_CTX * ctx), (ctx))                                        \
    X(EVP_PKEY_CTX*, EVP_PKEY_CTX_new_id, (int id, ENGINE* e), (id, e))                            \
    X(int, EVP_PKEY_CTX_set1_hkdf_key, (EVP_PKEY_CTX * ctx, const unsigned char* key, int keylen), \
      (ctx, key, keylen))                                                                          \
    X(int, EVP_PKEY_CTX_set1_hkdf_salt,                                                            \
      (EVP_PKEY_CTX * ctx, const unsigned char* salt, int saltlen), (ctx, salt, saltlen))          \
    X(int, EVP_PKEY_CTX_set_hkdf_md, (EVP_PKEY_CTX * ctx, const EVP_MD* md), (ctx, md))            \
    X(int, EVP_PKEY_derive, (EVP_PKEY_CTX * ctx, unsigned char* key, size_t* keylen),              \
      (ctx, key, keylen))                                                                          \
    X(int, EVP_PKEY_derive_init, (EVP_PKEY_CTX * ctx), (ctx))                                      \
    X(const EVP_CIPHER*, EVP_aes_256_gcm, (void), ())                                              \
    X(const EVP_MD*, EVP_sha256, (void), ())                                                       \
    X(int, RAND_bytes, (unsigned char* buf, int num), (buf, num))                                  \
    X(X509*, X509_STORE_CTX_get_current_cert, (const X509_STORE_CTX* ctx), (ctx))                  \
    X(int, X509_STORE_CTX_get_error_depth, (const X509_STORE_CTX* ctx), (ctx))                     \
    X(void*, X509_STORE_CTX_get_ex_data, (const X509_STORE_CTX* ctx, int idx), (ctx, idx))         \
    X(int, X509_check_host,                                                                        \
      (X509 * x, const char* chk, size_t chklen, unsigned int flags, char** peername),             \
      (x, chk, chklen, flags, peername))                                                           \
    X(int, X509_check_ip_asc, (X509 * x, const char* ipasc, unsigned int flags), (x, ipasc, flags))
// Each list is expanded three times: into the members of its table, the steps that bind them and
// the functions the program calls. A new libssl function therefore needs one entry here.
// Parameters and arguments are each in parentheses so that their commas stay inside one macro
// argument. A name that the OpenSSL headers define as a macro needs no entry:
// SSL_set_tlsext_host_name, for example, expands to a call of SSL_ctrl, which is listed.
#define VELTO_LIBSSL_FUNCTIONS(X)                                                                  \
    X(long, SSL_CTX_ctrl, (SSL_CTX * ctx, int cmd, long larg, void* parg), (ctx, cmd, larg, parg)) \
    X(void, SSL_CTX_free, (SSL_CTX * a0), (a0))                                                    \
    X(void*, SSL_CTX_get_default_passwd_cb_userdata, (SSL_CTX * ctx), (ctx))                       \
    X(void*, SSL_CTX_get_ex_data, (const SSL_CTX* ssl, int idx), (ssl, idx))                       \
    X(SSL_verify_cb, SSL_CTX_get_verify_callback, (const SSL_CTX* ctx), (ctx))                     \
    X(int, SSL_CTX_get_verify_mode, (const SSL_CTX* ctx), (ctx))                                   \
    X(SSL_CTX*, SSL_CTX_new, (const SSL_METHOD* meth), (meth))                                     \
    X(void, SSL_CTX_set_default_passwd_cb_userdata, (SSL_CTX * ctx, void* u), (ctx, u))            \
    X(int, SSL_CTX_set_default_verify_paths, (SSL_CTX * ctx), (ctx))                               \
    X(int, SSL_CTX_set_ex_data, (SSL_CTX * ssl, int idx, void* data), (ssl, idx, data))            \
    X(uint64_t, SSL_CTX_set_options, (SSL_CTX * ctx, uint64_t op), (ctx, op))                      \
    X(void, SSL_CTX_set_verify, (SSL_CTX * ctx, int mode, SSL_verify_cb callback),                 \
      (ctx, mode, callback))                                                                       \
    X(int, SSL_accept, (SSL * ssl), (ssl))                                                         \
    X(int, SSL_connect, (SSL * ssl), (ssl))                                                        \
    X(long, SSL_ctrl, (SSL * ssl, int cmd, long larg, void* parg), (ssl, cmd, larg, parg))         \
    X(void, SSL_free, (SSL * ssl), (ssl))                                                          \
    X(SSL_CTX*, SSL_get_SSL_CTX, (const SSL* ssl), (ssl))                                          \
    X(int, SSL_get_error, (const SSL* s, int ret_code), (s, ret_code))                             \
    X(void*, SSL_get_ex_data, (const SSL* ssl, int idx), (ssl, idx))                               \
    X(int, SSL_get_ex_data_X509_STORE_CTX_idx, (void), ())                                         \
    X(int, SSL_get_shutdown, (const SSL* ssl), (ssl))                                              \
    X(SSL*, SSL_new, (SSL_CTX * ctx), (ctx))                                                       \
    X(int, SSL_read, (SSL * ssl, void* buf, int num), (ssl, buf, num))                             \
    X(void, SSL_set_bio, (SSL * s, BIO * rbio, BIO * wbio), (s, rbio, wbio))                       \
    X(int, SSL_set_ex_data, (SSL * ssl, int idx, void* data), (ssl, idx, data))                    \
    X(int, SSL_shutdown, (SSL * s), (s))                                                           \
    X(int, SSL_write, (SSL * ssl, const void* buf, int num), (ssl, buf, num))                      \
    X(const SSL_METHOD*, TLS_client_method, (void), ())                                            \
    X(const SSL_METHOD*, TLS_method, (void), ())                                                   \
    X(const SSL_METHOD*, TLS_server_method, (void), ())

namespace velto::cache {
namespace {

// The libcrypto table. CONF_modules_unload is added by hand because the list also generates the
// forwarding functions: listed, it would get a generated definition besides the conditional one at
// the end, and the two would clash.
struct CryptoApi {
    VELTO_LIBCRYPTO_FUNCTIONS(VELTO_ON_DEMAND_MEMBER)
    void (*CONF_modules_unload)(int) = nullptr;
};
// The libssl table, apart from the libcrypto one so that a run that only hashes or decodes Base64
// does not open libssl through it.
struct SslApi {
    VELTO_LIBSSL_FUNCTIONS(VELTO_ON_DEMAND_MEMBER)
};

// True once the libcrypto table has been filled. It lies outside crypto() so that it can be read
// without opening the library. It is initialised by a constant and its destructor does nothing, so
// clean-up at process exit can still read it.
std::atomic<bool> crypto_opened{false};

// Gives the libcrypto table, filling it at the first call. The language runs the initialiser of a
// local static once, and threads that arrive meanwhile wait for it, so no extra lock is needed.
// Nothing run by the initialiser may call a forwarded libcrypto function: that would enter
// crypto() again while its static is still being initialised, which is undefined behaviour.
const CryptoApi& crypto() {
    static const CryptoApi api = [] {
        // The function types come from the included headers and the code from the library opened
        // here, so the 3 in its name, the ABI number, has to agree with the headers. In the inner
        // lambda, api is the parameter, the table being filled, and not the static of the same
        // name.
        CryptoApi bound = open_on_demand<CryptoApi>(
            "libcrypto.so.3", [](const SharedLibrary& library, CryptoApi& api) -> const char* {
                // One binding step for each entry, all at the first call: a run that only wants
                // EVP_sha256 still binds the whole list. The lambda captures nothing and the
                // expansion passes neither library nor api, so the macro has to find both under
                // these parameter names. The final nullptr is reached only when no step has
                // returned before it.
                VELTO_LIBCRYPTO_FUNCTIONS(VELTO_ON_DEMAND_BIND)
                VELTO_BIND_LIBRARY_FUNCTION(CONF_modules_unload)
                return nullptr;
            });
        // Set after open_on_demand has returned the table; if it does not return, the flag stays
        // false. Another thread may see true before this initialiser has ended, but its own call
        // of crypto() then waits until the static is complete, so it cannot read a partly built
        // table.
        crypto_opened.store(true);
        return bound;
    }();
    return api;
}

// The libssl counterpart of crypto(), without a flag because nothing asks whether libssl was
// opened. libssl itself depends on libcrypto, and the loader shares one loaded copy between them,
// so a BIO made through crypto() can be handed to SSL_set_bio through ssl().
const SslApi& ssl() {
    static const SslApi api = open_on_demand<SslApi>(
        "libssl.so.3", [](const SharedLibrary& library, SslApi& api) -> const char* {
            VELTO_LIBSSL_FUNCTIONS(VELTO_ON_DEMAND_BIND)
            return nullptr;
        });
    return api;
}

}  // namespace
}  // namespace velto::cache

// Puts the table's accessor in front of an entry: EVP_sha256 becomes
// VELTO_ON_DEMAND_FORWARD(velto::cache::crypto, const EVP_MD*, EVP_sha256, (void), ()). The
// accessor carries its namespaces because the expansion happens at global scope, where OpenSSL
// declares its functions.
#define VELTO_CRYPTO_FORWARD(...) VELTO_ON_DEMAND_FORWARD(velto::cache::crypto, __VA_ARGS__)
#define VELTO_SSL_FORWARD(...) VELTO_ON_DEMAND_FORWARD(velto::cache::ssl, __VA_ARGS__)
// Defines the functions under OpenSSL's own names, so callers are written as usual:
// EVP_EncodeBlock in base64_encode links to the definition made here, which goes through crypto()
// and so opens libcrypto if it is the first call. Each entry has to repeat the header's signature,
// since callers are compiled against that declaration.
VELTO_LIBCRYPTO_FUNCTIONS(VELTO_CRYPTO_FORWARD)
VELTO_LIBSSL_FUNCTIONS(VELTO_SSL_FORWARD)

// Asio's clean-up at exit: nothing to unload when the library was never opened.
extern "C" void CONF_modules_unload(int all) {
    // Reads the flag first, because calling crypto() just to find out would itself open the
    // library. In a run that used no libcrypto function the flag is false and the call ends here.
    // Otherwise the table's member is called, which is the library's function and not this one
    // again.
    if (velto::cache::crypto_opened.load()) velto::cache::crypto().CONF_modules_unload(all);
}
#pragma GCC visibility pop
