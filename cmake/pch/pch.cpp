// The one source of a precompiled-header group: it compiles the group's
// headers once; the targets of the group reuse the result.
