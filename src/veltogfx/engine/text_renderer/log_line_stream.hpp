// An output stream whose every finished line goes to the log facade's standard-error lines, so
// that the text renderer's messages take the same way (and the same test capture) as the rest.
#pragma once

#include <ostream>
#include <streambuf>
#include <string>

#include "veltobase/log.hpp"

namespace velto::gfx {

class LogLineStream final : public std::ostream {
  public:
    LogLineStream() : std::ostream(&buffer_) {}

  private:
    class Buffer final : public std::streambuf {
      protected:
        int_type overflow(int_type c) override {
            if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
            line_.push_back(traits_type::to_char_type(c));
            if (c == '\n') {
                log::raw(line_);
                line_.clear();
            }
            return c;
        }
        std::streamsize xsputn(const char* text, std::streamsize count) override {
            for (std::streamsize i = 0; i < count; ++i) overflow(traits_type::to_int_type(text[i]));
            return count;
        }

      private:
        std::string line_;
    };
    Buffer buffer_;
};

}  // namespace velto::gfx
