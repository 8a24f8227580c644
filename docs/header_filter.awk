# Doxygen input filter for include/vorpel.h. The header stays plain C with
# plain comments (it is read as the reference as it is); this turns its
# layout into Doxygen's, line for line, so warnings keep their line numbers:
#   - the opening comment becomes the main page;
#   - a banner comment ("/* ==== sessions */", "/* ---- types */") opens a
#     member group named after it, closing the one before; a comment that
#     follows a banner and stands on its own (a blank line or a #define
#     follows it) becomes that group's description;
#   - a comment standing on its own before a run of #defines without
#     comments of their own ("Failures reported by VISA ...") opens a group
#     named by its text;
#   - a comment directly above a declaration documents it;
#   - a comment at the end of a #define or struct member documents it.
# Everything else passes through unchanged.

function is_banner(text) { return text ~ /^\/\* *[-=][-=][-=][-=][-=]/ }
function is_decl(text) { return text ~ /^(VORPEL_API|typedef|#define)/ }
function bare_define(text) { return text ~ /^#define/ && text !~ /\/\*/ }
function comment_text(first, last,    i, t, all) {
    all = ""
    for (i = first; i <= last; i++) {
        t = line[i]
        sub(/^\/\* *[-=]*/, "", t)
        sub(/^ \* ?/, "", t)
        sub(/ *\*\/.*$/, "", t)
        all = all (all == "" ? "" : " ") t
    }
    gsub(/^ +| +$/, "", all)
    return all
}
# The last line of the comment that starts at `first`.
function comment_end(first,    i) {
    for (i = first; i <= n; i++) {
        if (line[i] ~ /\*\//) {
            return i
        }
    }
    return n
}
function next_code(after,    i) {
    for (i = after + 1; i <= n && line[i] ~ /^[ \t]*$/; i++) {
    }
    return i
}
# `text` stripped of its first comment opener, as a doc comment opener.
function as_doc(text) {
    sub(/^\/\*/, "/**", text)
    return text
}

{ line[++n] = $0 }

END {
    group_open = 0
    i = 1
    while (i <= n) {
        text = line[i]
        if (i == 1 && text ~ /^\/\*/) {
            end = comment_end(i)
            print "/** @mainpage The Vorpel driver's C interface"
            for (j = i + 1; j <= end; j++) {
                print line[j]
            }
            i = end + 1
            continue
        }
        if (text ~ /^#ifdef __cplusplus/ && group_open && i > n / 2) {
            print "/** @} */ " text
            group_open = 0
            i++
            continue
        }
        if (is_banner(text)) {
            end = comment_end(i)
            title = comment_text(i, end)
            close_prev = group_open ? "/** @} */ " : ""
            intro = next_code(end)
            if (line[intro] ~ /^\/\*/ && !is_banner(line[intro])) {
                intro_end = comment_end(intro)
                after = intro_end + 1
                stands_alone = line[after] ~ /^[ \t]*$/ || line[after] ~ /^#define/
            } else {
                stands_alone = 0
            }
            if (stands_alone) {
                # The banner opens the group's comment; the intro's text is
                # its description and its end opens the group.
                print close_prev "/** @name " title
                for (j = i + 1; j < intro; j++) {
                    print " *"
                }
                if (intro_end == intro) {
                    print " * " comment_text(intro, intro) " */ /** @{ */"
                } else {
                    print " * " comment_text(intro, intro)
                    for (j = intro + 1; j < intro_end; j++) {
                        print line[j]
                    }
                    last = line[intro_end]
                    sub(/\*\/.*$/, "", last)
                    print last "*/ /** @{ */"
                }
                i = intro_end + 1
            } else {
                print close_prev "/** @name " title " */ /** @{ */"
                for (j = i + 1; j <= end; j++) {
                    print ""
                }
                i = end + 1
            }
            group_open = 1
            continue
        }
        if (text ~ /^\/\*/) {
            end = comment_end(i)
            after = end + 1
            if (bare_define(line[after]) && bare_define(line[after + 1]) && end == i) {
                close_prev = group_open ? "/** @} */ " : ""
                print close_prev "/** @name " comment_text(i, end) " */ /** @{ */"
                group_open = 1
                i = end + 1
                continue
            }
            if (is_decl(line[after])) {
                print as_doc(text)
            } else {
                print text
            }
            for (j = i + 1; j <= end; j++) {
                print line[j]
            }
            i = end + 1
            continue
        }
        if ((text ~ /^#define/ || text ~ /;[ \t]*\/\*/) && text ~ /\/\* .*\*\/[ \t]*$/) {
            sub(/\/\* /, "/**< ", text)
        }
        print text
        i++
    }
}
