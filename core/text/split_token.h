#pragma once

#include <string_view>

namespace vorla::text {

// A token cut around its alphanumeric characters: "«E-post,»" is lead "«", core "E-post"
// and trail ",»". The three parts view the token and together make it up exactly.
struct TokenParts {
  std::string_view lead;   // before the first alphanumeric character
  std::string_view core;   // first to last alphanumeric character, whatever lies between
  std::string_view trail;  // after the last alphanumeric character
};

// A token without any alphanumeric character is all lead.
TokenParts split_token(std::string_view token);

}  // namespace vorla::text
