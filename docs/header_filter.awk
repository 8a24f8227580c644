# Doxygen input filter for include/vorpel.h. The header stays plain C with
# plain comments (it is read as the reference as it is); this turns its
# layout into Doxygen's, line for line, so warnings keep their line numbers:
#   - the opening comment becomes the main page: a paragraph that opens
#     with a short lead ("Statuses.", "Threads:") becomes a section named by
#     it, and so does a paragraph the table of unled openings below names;
#     an indented block ("  Grids (...): ...") and the text after it become
#     paragraphs of their own;
#   - a banner ("/* ==== sessions */", "/* ---- statuses */") puts what
#     follows it, up to the next banner, on the page of the group the table
#     below names for it (groups.dox gives the pages their titles); a banner
#     the table does not name leaves it on the header's own page;
#   - a banner also opens a member group named after it, closing the one
#     before; a comment that follows a banner and stands on its own (a blank
#     line or a #define follows it) becomes that group's description;
#   - a comment standing on its own before a run of #defines without
#     comments of their own ("Failures reported by VISA ...") opens a group
#     named by its text;
#   - a comment directly above a declaration documents it;
#   - a comment at the end of a #define or struct member documents it;
#   - in every comment, a function the header declares becomes a link
#     (Vorpel_GetError -> Vorpel_GetError()), and so does a constant it
#     defines and "see <section>" of the main page.
# Everything else passes through unchanged.

BEGIN {
    # Banner title -> group page: the functions by what they do, each with
    # the constants they take or give.
    group_of["attribute IDs"] = "attributes"
    group_of["attribute values"] = "attributes"
    group_of["statuses"] = "errors"
    group_of["sessions"] = "sessions"
    group_of["errors"] = "errors"
    group_of["attributes"] = "attributes"
    group_of["configuration"] = "attributes"
    group_of["waveforms"] = "waveforms"
    group_of["output"] = "output"
    group_of["board and measurements"] = "measurements"
    group_of["calibration and firmware"] = "calibration"
    group_of["firmware update"] = "update"
    # Main-page paragraphs that open without a lead, by their opening words,
    # and the heading each gets.
    unled_heading["The VISA types below"] = "VISA types"
    unled_heading["Trace and progress lines"] = "Trace and progress lines"
}

function is_banner(text) { return text ~ /^\/\* *[-=][-=][-=][-=][-=]/ }
function is_decl(text) { return text ~ /^(VORPEL_API|typedef|#define)/ }
function bare_define(text) { return text ~ /^#define/ && text !~ /\/\*/ }
function is_blank_comment(text) { return text ~ /^ \*[ \t]*$/ }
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

# ---- links
# Every function and constant the header declares, so the comments can
# name them as links.
function collect_names(    i, t) {
    for (i = 1; i <= n; i++) {
        t = line[i]
        if (t ~ /^VORPEL_API/ && match(t, /Vorpel_[A-Za-z0-9_]*[ \t]*\(/)) {
            t = substr(t, RSTART, RLENGTH)
            sub(/[ \t]*\($/, "", t)
            is_function[t] = 1
        } else if (t ~ /^#define[ \t]+[A-Za-z_]/) {
            sub(/^#define[ \t]+/, "", t)
            match(t, /^[A-Za-z0-9_]+/)
            is_constant[substr(t, 1, RLENGTH)] = 1
        }
    }
}
# Comment text with each declared name turned into Doxygen's link form: a
# function gets its "()" (or a reference, where arguments follow it), a
# constant a leading "#".
function linked(text,    out, name, before, after, title) {
    out = ""
    while (match(text, /[A-Za-z_][A-Za-z0-9_]*/)) {
        name = substr(text, RSTART, RLENGTH)
        before = RSTART > 1 ? substr(text, RSTART - 1, 1) : ""
        after = substr(text, RSTART + RLENGTH, 1)
        out = out substr(text, 1, RSTART - 1)
        if ((name in is_function) && after == "(") {
            # Doxygen links a call with arguments only when they read as
            # its parameter types; the name alone links either way.
            name = "@ref " name " \"" name "\""
        } else if ((name in is_function) && before != "#") {
            name = name "()"
        } else if ((name in is_constant) && before != "#") {
            name = "#" name
        }
        out = out name
        text = substr(text, RSTART + RLENGTH)
    }
    text = out text
    for (title in section_id) {
        text = with_ref(text, "see " title, title, section_id[title])
        text = with_ref(text, "see the " tolower(title), "the " tolower(title), section_id[title])
    }
    return text
}
# `text` with every `phrase` ("see Settings") made "see <shown>" linked to
# the section `id`.
function with_ref(text, phrase, shown, id,    out, at) {
    out = ""
    while ((at = index(text, phrase)) > 0) {
        out = out substr(text, 1, at - 1) "see @ref " id " \"" shown "\""
        text = substr(text, at + length(phrase))
    }
    return out text
}
# A line of code with a comment at its end: only the comment linked.
function with_doc_tail(text,    at) {
    at = index(text, "/*")
    return at == 0 ? text : substr(text, 1, at - 1) linked(substr(text, at))
}

# ---- the main page
# The lead of a main-page paragraph ("Statuses.", "Pulse timing model.",
# "Threads:"): one capitalised word and at most three more before a full
# stop or colon. "" when the line opens no such paragraph.
function lead_of(text) {
    if (match(text, /^ \* [A-Z][a-z]*( [a-z]+)?( [a-z]+)?( [a-z]+)?[.:] /)) {
        return substr(text, 4, RLENGTH - 5)
    }
    return ""
}
function heading_of_unled(text,    opening) {
    for (opening in unled_heading) {
        if (index(text, " * " opening) == 1) {
            return unled_heading[opening]
        }
    }
    return ""
}
function section_label(title,    id) {
    id = tolower(title)
    gsub(/[^a-z0-9]+/, "_", id)
    return id
}
function is_indented(text) { return text ~ /^ \*   +[^ ]/ }
# The section heading the blank line `j` of the main page takes, or "": the
# heading of the paragraph below it, if that paragraph has a second line (a
# one-line paragraph, "Threads: see the paragraph of that name below.", is
# a remark, not a section).
function heading_above(j, last,    title) {
    title = lead_of(line[j + 1])
    if (title == "") {
        title = heading_of_unled(line[j + 1])
    }
    if (!is_blank_comment(line[j]) || title == "" || j + 2 >= last || is_blank_comment(line[j + 2])) {
        return ""
    }
    return title
}
# The opening comment from its second line to its last, as the main page.
# A section heading takes the blank line above its paragraph, so the lines
# keep their numbers, and the lead leaves the paragraph. The sections are
# known before the first line is printed, so any comment can refer to them.
function print_main_page(first, last,    j, text, title, prev, lead) {
    for (j = first; j <= last; j++) {
        title = heading_above(j, last)
        if (title != "") {
            heading[j] = title
            section_id[title] = section_label(title)
        }
    }
    for (j = first; j <= last; j++) {
        text = line[j]
        if (j == first) {
            sub(/^ \*/, " * @tableofcontents", text)
        }
        if (j in heading) {
            print " * @section " section_id[heading[j]] " " heading[j]
            continue
        }
        lead = lead_of(text)
        if ((j - 1) in heading && lead != "") {
            sub(/^ \* [^.:]*[.:] /, "", text)
            text = " * " toupper(substr(text, 1, 1)) substr(text, 2)
        } else if (lead in section_id) {
            # A remark that points at a section names it as a link.
            text = " * @ref " section_id[lead] " \"" lead "\"" substr(text, length(lead) + 4)
        }
        prev = line[j - 1]
        # An indented block opens a paragraph after plain text or after a
        # sentence that ends a line; plain text after it opens another.
        if ((is_indented(text) && (!is_indented(prev) || prev ~ /\.$/)) ||
            (!is_indented(text) && !is_blank_comment(text) && is_indented(prev))) {
            sub(/^ \* +/, " * <p>", text)
        }
        print linked(text)
    }
}

{ line[++n] = $0 }

END {
    collect_names()
    group_open = 0
    topic_open = 0
    i = 1
    while (i <= n) {
        text = line[i]
        if (i == 1 && text ~ /^\/\*/) {
            end = comment_end(i)
            print "/** @mainpage The Vorpel driver's C interface"
            print_main_page(i + 1, end)
            i = end + 1
            continue
        }
        # The groups end on the blank line above the header's closing
        # `#ifdef __cplusplus` (the directive itself must start its line).
        if (text ~ /^[ \t]*$/ && line[i + 1] ~ /^#ifdef __cplusplus/ && i > n / 2) {
            print (group_open ? "/** @} */ " : "") (topic_open ? "/** @} */" : "")
            group_open = 0
            topic_open = 0
            i++
            continue
        }
        if (is_banner(text)) {
            end = comment_end(i)
            title = comment_text(i, end)
            close_prev = group_open ? "/** @} */ " : ""
            close_prev = close_prev (topic_open ? "/** @} */ " : "")
            topic_open = (title in group_of)
            if (topic_open) {
                close_prev = close_prev "/** @addtogroup " group_of[title] " */ /** @{ */ "
            }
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
                    print " * " linked(comment_text(intro, intro)) " */ /** @{ */"
                } else {
                    print " * " linked(comment_text(intro, intro))
                    for (j = intro + 1; j < intro_end; j++) {
                        print linked(line[j])
                    }
                    last = line[intro_end]
                    sub(/\*\/.*$/, "", last)
                    print linked(last) "*/ /** @{ */"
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
                print linked(as_doc(text))
            } else {
                print text
            }
            for (j = i + 1; j <= end; j++) {
                print is_decl(line[after]) ? linked(line[j]) : line[j]
            }
            i = end + 1
            continue
        }
        if ((text ~ /^#define/ || text ~ /;[ \t]*\/\*/) && text ~ /\/\* .*\*\/[ \t]*$/) {
            sub(/\/\* /, "/**< ", text)
            text = with_doc_tail(text)
        }
        print text
        i++
    }
    # The group pages' titles and descriptions, after the header's last line
    # so its lines keep their numbers.
    while (groups != "" && (getline text < groups) > 0) {
        print text
    }
}
