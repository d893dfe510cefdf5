#!/usr/bin/env python3
"""Writes resources/sql/textresources.sql, the interface texts of the prebuilt text database.

The build uses the committed SQL; run this script by hand after changing the texts below:
    python3 tools/dbbuild/gen_texts.py

Each text is given as (key, de, fr, it, en). "%s" marks a placeholder the app fills in.
"""
import os

ROOT = os.path.normpath(os.path.join(os.path.dirname(__file__), "..", ".."))
OUT = os.path.join(ROOT, "resources", "sql", "textresources.sql")
USER_VERSION = 1
LANGUAGES = ("de", "fr", "it", "en")
WEB = "https://www.example.test"

TEXTS = [
    ("apps.about", "Über Kivano", "À propos de Kivano", "Informazioni su Kivano", "About Kivano"),
    ("apps.account", "Mein Konto", "Mon compte", "Il mio conto", "My account"),
    ("apps.accountsettings", "Kontoeinstellungen", "Paramètres du compte", "Impostazioni del conto", "Account settings"),
    ("apps.accountsettings.description",
     "Passen Sie Ihre Kontaktdaten, Ihr Passwort und Ihre Benachrichtigungen auf der Webseite an.",
     "Modifiez vos coordonnées, votre mot de passe et vos notifications sur le site web.",
     "Modifichi i Suoi dati di contatto, la password e le notifiche sul sito web.",
     "Change your contact details, password and notifications on the website."),
    ("apps.action.addfavorite", "Zu Favoriten hinzufügen", "Ajouter aux favoris", "Aggiungi ai preferiti", "Add to favourites"),
    ("apps.action.back", "Zurück", "Retour", "Indietro", "Back"),
    ("apps.action.call", "Anrufen", "Appeler", "Chiama", "Call"),
    ("apps.action.cancel", "Abbrechen", "Annuler", "Annulla", "Cancel"),
    ("apps.action.contact.button", "Kontakt", "Contact", "Contatto", "Contact"),
    ("apps.action.contactemail", "E-Mail senden", "Envoyer un e-mail", "Invia e-mail", "Send e-mail"),
    ("apps.action.contactexternal", "Zur Webseite des Anbieters", "Vers le site de l'annonceur",
     "Al sito dell'inserzionista", "Go to the advertiser's website"),
    ("apps.action.contactseller", "Verkäufer kontaktieren", "Contacter le vendeur", "Contatta il venditore", "Contact seller"),
    ("apps.action.createaccount", "Konto erstellen", "Créer un compte", "Crea un conto", "Create account"),
    ("apps.action.createlisting", "Inserat aufgeben", "Insérer une annonce", "Inserisci un annuncio", "Post a listing"),
    ("apps.action.delete", "Löschen", "Supprimer", "Elimina", "Delete"),
    ("apps.action.delete_from_favourites", "Aus Favoriten entfernen", "Retirer des favoris", "Rimuovi dai preferiti",
     "Remove from favourites"),
    ("apps.action.deletefavorites", "Alle Favoriten löschen", "Supprimer tous les favoris", "Elimina tutti i preferiti",
     "Delete all favourites"),
    ("apps.action.deletesearchjobs", "Alle Suchaufträge löschen", "Supprimer toutes les alertes",
     "Elimina tutti gli avvisi di ricerca", "Delete all saved searches"),
    ("apps.action.emailtoself", "Kopie an mich senden", "M'envoyer une copie", "Invia una copia a me", "Send me a copy"),
    ("apps.action.lessdescription", "Weniger anzeigen", "Afficher moins", "Mostra meno", "Show less"),
    ("apps.action.logout", "Abmelden", "Se déconnecter", "Esci", "Log out"),
    ("apps.action.modifysearch", "Suche ändern", "Modifier la recherche", "Modifica la ricerca", "Modify search"),
    ("apps.action.moredescription", "Mehr anzeigen", "Afficher plus", "Mostra di più", "Show more"),
    ("apps.action.no", "Nein", "Non", "No", "No"),
    ("apps.action.ok", "OK", "OK", "OK", "OK"),
    ("apps.action.openweb", "Webseite öffnen", "Ouvrir le site web", "Apri il sito web", "Open website"),
    ("apps.action.refinesearch", "Suche verfeinern", "Affiner la recherche", "Affina la ricerca", "Refine search"),
    ("apps.action.removefavorite", "Favorit entfernen", "Retirer le favori", "Rimuovi preferito", "Remove favourite"),
    ("apps.action.reportfraud", "Inserat melden", "Signaler l'annonce", "Segnala l'annuncio", "Report listing"),
    ("apps.action.resetfilters", "Filter zurücksetzen", "Réinitialiser les filtres", "Reimposta i filtri", "Reset filters"),
    ("apps.action.retrievepassword", "Passwort vergessen?", "Mot de passe oublié?", "Password dimenticata?",
     "Forgot your password?"),
    ("apps.action.save", "Speichern", "Enregistrer", "Salva", "Save"),
    ("apps.action.savesearchjob", "Suchauftrag speichern", "Enregistrer l'alerte", "Salva l'avviso di ricerca",
     "Save search"),
    ("apps.action.search", "Suchen", "Rechercher", "Cerca", "Search"),
    ("apps.action.send", "Senden", "Envoyer", "Invia", "Send"),
    ("apps.action.share", "Teilen", "Partager", "Condividi", "Share"),
    ("apps.action.sharefacebook", "Auf Facebook teilen", "Partager sur Facebook", "Condividi su Facebook",
     "Share on Facebook"),
    ("apps.action.sharesms", "Per SMS teilen", "Partager par SMS", "Condividi via SMS", "Share by text message"),
    ("apps.action.sharetwitter", "Auf Twitter teilen", "Partager sur Twitter", "Condividi su Twitter", "Share on Twitter"),
    ("apps.action.showmorelistings", "Weitere Inserate anzeigen", "Afficher d'autres annonces", "Mostra altri annunci",
     "Show more listings"),
    ("apps.action.showsecurityhint", "Sicherheitshinweise", "Conseils de sécurité", "Consigli di sicurezza",
     "Safety tips"),
    ("apps.action.sort", "Sortieren", "Trier", "Ordina", "Sort"),
    ("apps.action.viewaccountsettings", "Einstellungen öffnen", "Ouvrir les paramètres", "Apri le impostazioni",
     "Open settings"),
    ("apps.action.viewlistings", "Inserate verwalten", "Gérer mes annonces", "Gestisci gli annunci", "Manage listings"),
    ("apps.action.yes", "Ja", "Oui", "Sì", "Yes"),
    ("apps.activated", "Aktiviert", "Activé", "Attivato", "Active"),
    ("apps.advertid", "Inserate-Nr.", "N° d'annonce", "N. annuncio", "Listing no."),
    ("apps.adverttype", "Inseratetyp", "Type d'annonce", "Tipo d'annuncio", "Listing type"),
    ("apps.adverttype.buy", "Kaufen", "Acheter", "Comprare", "Wanted"),
    ("apps.adverttype.exchange", "Tauschen", "Échanger", "Scambiare", "Swap"),
    ("apps.adverttype.offerforrent", "Zu vermieten", "À louer", "Da affittare", "For rent"),
    ("apps.adverttype.offerhighestbidder", "An den Meistbietenden", "Au plus offrant", "Al miglior offerente",
     "To the highest bidder"),
    ("apps.adverttype.offerhighestnegotiation", "Höchstgebot, Verhandlungsbasis", "Meilleure offre, à discuter",
     "Offerta migliore, trattabile", "Best offer, negotiable"),
    ("apps.adverttype.offernegotiation", "Verhandlungsbasis", "Prix à discuter", "Prezzo trattabile", "Negotiable"),
    ("apps.adverttype.searchforfree", "Gratis", "Gratuit", "Gratis", "For free"),
    ("apps.adverttype.searchforrent", "Mieten gesucht", "Cherche à louer", "Cerco in affitto", "Wanted for rent"),
    ("apps.adverttype.sell", "Verkaufen", "Vendre", "Vendere", "For sale"),
    ("apps.adverttype.undefined", "Nicht definiert", "Non défini", "Non definito", "Not defined"),
    ("apps.adverttype.unknown", "Unbekannt", "Inconnu", "Sconosciuto", "Unknown"),
    ("apps.all", "Alle", "Tous", "Tutti", "All"),
    ("apps.allcategories", "Alle Rubriken", "Toutes les rubriques", "Tutte le rubriche", "All categories"),
    ("apps.any", "Beliebig", "Indifférent", "Qualsiasi", "Any"),
    ("apps.categories", "Rubriken", "Rubriques", "Rubriche", "Categories"),
    ("apps.category", "Rubrik", "Rubrique", "Rubrica", "Category"),
    ("apps.conditions", "AGB", "CG", "CG", "Terms and conditions"),
    ("apps.contactexternal", "Dieses Inserat wird auf %s angeboten. Kontaktieren Sie den Anbieter direkt dort.",
     "Cette annonce est proposée sur %s. Contactez l'annonceur directement sur ce site.",
     "Questo annuncio è offerto su %s. Contatti l'inserzionista direttamente su quel sito.",
     "This listing is offered on %s. Please contact the advertiser there."),
    ("apps.contactform", "Kontaktformular", "Formulaire de contact", "Modulo di contatto", "Contact form"),
    ("apps.contactinfo", "Kontaktangaben", "Coordonnées", "Dati di contatto", "Contact details"),
    ("apps.createlisting", "Inserat aufgeben", "Insérer une annonce", "Inserisci un annuncio", "Post a listing"),
    ("apps.createlistings", "Inserieren", "Insérer", "Inserire", "Post listings"),
    ("apps.createlistings.description", "Geben Sie in wenigen Schritten ein neues Inserat auf.",
     "Publiez une nouvelle annonce en quelques étapes.", "Pubblichi un nuovo annuncio in pochi passi.",
     "Post a new listing in a few steps."),
    ("apps.createsearchjob", "Suchauftrag erstellen", "Créer une alerte", "Crea un avviso di ricerca",
     "Create a saved search"),
    ("apps.createsearchjob.description",
     "Speichern Sie diese Suche und wir benachrichtigen Sie per E-Mail über neue Inserate.",
     "Enregistrez cette recherche et nous vous informerons par e-mail des nouvelles annonces.",
     "Salvi questa ricerca e La informeremo via e-mail sui nuovi annunci.",
     "Save this search and we will e-mail you about new listings."),
    ("apps.deactivated", "Deaktiviert", "Désactivé", "Disattivato", "Inactive"),
    ("apps.description", "Beschreibung", "Description", "Descrizione", "Description"),
    ("apps.email", "E-Mail", "E-mail", "E-mail", "E-mail"),
    ("apps.faq", "Häufige Fragen", "Questions fréquentes", "Domande frequenti", "FAQ"),
    ("apps.favorites", "Favoriten", "Favoris", "Preferiti", "Favourites"),
    ("apps.feedback", "Feedback", "Votre avis", "Feedback", "Feedback"),
    ("apps.feedback.description", "Wie gefällt Ihnen die App? Wir freuen uns auf Ihre Rückmeldung.",
     "Que pensez-vous de l'app? Votre avis nous intéresse.", "Le piace l'app? Attendiamo volentieri il Suo parere.",
     "How do you like the app? We look forward to your feedback."),
    ("apps.feedback.email", "Ihre E-Mail-Adresse (freiwillig)", "Votre adresse e-mail (facultatif)",
     "Il Suo indirizzo e-mail (facoltativo)", "Your e-mail address (optional)"),
    ("apps.feedbackitunesstore", "App bewerten", "Évaluer l'app", "Valuta l'app", "Rate the app"),
    ("apps.feedbackitunesstore.description", "Möchten Sie die App jetzt im App Store bewerten?",
     "Souhaitez-vous évaluer l'app maintenant dans l'App Store?", "Desidera valutare l'app ora nell'App Store?",
     "Would you like to rate the app in the App Store now?"),
    ("apps.feedbackthanks", "Vielen Dank!", "Merci beaucoup!", "Grazie mille!", "Thank you!"),
    ("apps.feedbackthanks.description", "Ihr Feedback hilft uns, die App zu verbessern.",
     "Votre avis nous aide à améliorer l'app.", "Il Suo feedback ci aiuta a migliorare l'app.",
     "Your feedback helps us improve the app."),
    ("apps.filter", "Filter", "Filtre", "Filtro", "Filter"),
    ("apps.forfree", "Gratis", "Gratuit", "Gratis", "For free"),
    ("apps.from", "von", "de", "da", "from"),
    ("apps.hits", "Treffer", "résultats", "risultati", "results"),
    ("apps.home.cars", "Autos", "Voitures", "Auto", "Cars"),
    ("apps.home.inallcategories", "In allen Rubriken", "Dans toutes les rubriques", "In tutte le rubriche",
     "In all categories"),
    ("apps.home.jobs", "Jobs", "Emplois", "Lavoro", "Jobs"),
    ("apps.home.realestate.buy", "Immobilien kaufen", "Acheter un bien", "Comprare immobili", "Buy property"),
    ("apps.home.realestate.rent", "Immobilien mieten", "Louer un bien", "Affittare immobili", "Rent property"),
    ("apps.imprint", "Impressum", "Impressum", "Colophon", "Imprint"),
    ("apps.inallcategories", "in allen Rubriken", "dans toutes les rubriques", "in tutte le rubriche", "in all categories"),
    ("apps.inalllanguages", "In allen Sprachen", "Dans toutes les langues", "In tutte le lingue", "In all languages"),
    ("apps.insertion", "Inserat", "Annonce", "Annuncio", "Listing"),
    ("apps.keyword", "Suchbegriff", "Mot-clé", "Parola chiave", "Keyword"),
    ("apps.lastupdated", "Aufgegeben am", "Publiée le", "Pubblicato il", "Posted on"),
    ("apps.listings", "Meine Inserate", "Mes annonces", "I miei annunci", "My listings"),
    ("apps.listings.description", "Bearbeiten, verlängern oder deaktivieren Sie Ihre Inserate.",
     "Modifiez, prolongez ou désactivez vos annonces.", "Modifichi, prolunghi o disattivi i Suoi annunci.",
     "Edit, extend or deactivate your listings."),
    ("apps.loading", "Wird geladen …", "Chargement …", "Caricamento …", "Loading …"),
    ("apps.loadmoreresults", "Weitere Treffer laden", "Charger plus de résultats", "Carica altri risultati",
     "Load more results"),
    ("apps.loadresults", "Treffer laden", "Charger les résultats", "Carica i risultati", "Load results"),
    ("apps.location", "Ort", "Lieu", "Località", "Location"),
    ("apps.login", "Anmelden", "Se connecter", "Accedi", "Log in"),
    ("apps.maincategories", "Hauptrubriken", "Rubriques principales", "Rubriche principali", "Main categories"),
    ("apps.message", "Nachricht", "Message", "Messaggio", "Message"),
    ("apps.message.deleteallfavorites", "Möchten Sie wirklich alle Favoriten löschen?",
     "Voulez-vous vraiment supprimer tous les favoris?", "Vuole davvero eliminare tutti i preferiti?",
     "Do you really want to delete all favourites?"),
    ("apps.message.deletesearchjob", "Möchten Sie diesen Suchauftrag wirklich löschen?",
     "Voulez-vous vraiment supprimer cette alerte?", "Vuole davvero eliminare questo avviso di ricerca?",
     "Do you really want to delete this saved search?"),
    ("apps.message.failedauthetication", "Ihre Anmeldung ist abgelaufen. Bitte melden Sie sich erneut an.",
     "Votre session a expiré. Veuillez vous reconnecter.", "La Sua sessione è scaduta. Acceda di nuovo.",
     "Your session has expired. Please log in again."),
    ("apps.message.gotoweb", "Diese Funktion steht auf der Webseite zur Verfügung. Möchten Sie sie öffnen?",
     "Cette fonction est disponible sur le site web. Voulez-vous l'ouvrir?",
     "Questa funzione è disponibile sul sito web. Desidera aprirlo?",
     "This feature is available on the website. Would you like to open it?"),
    ("apps.message.inputname", "Bitte geben Sie einen Namen ein.", "Veuillez saisir un nom.", "Inserisca un nome.",
     "Please enter a name."),
    ("apps.message.invalidemail", "Die E-Mail-Adresse ist ungültig.", "L'adresse e-mail n'est pas valable.",
     "L'indirizzo e-mail non è valido.", "The e-mail address is not valid."),
    ("apps.message.loginfail", "Benutzername oder Passwort ist falsch.", "Nom d'utilisateur ou mot de passe incorrect.",
     "Nome utente o password errati.", "Wrong user name or password."),
    ("apps.message.loginsuccess", "Sie sind angemeldet.", "Vous êtes connecté.", "Ha effettuato l'accesso.",
     "You are logged in."),
    ("apps.message.missingcomment", "Bitte geben Sie eine Nachricht ein.", "Veuillez saisir un message.",
     "Inserisca un messaggio.", "Please enter a message."),
    ("apps.message.missingemail", "Bitte geben Sie Ihre E-Mail-Adresse ein.", "Veuillez saisir votre adresse e-mail.",
     "Inserisca il Suo indirizzo e-mail.", "Please enter your e-mail address."),
    ("apps.message.missingkeyword", "Bitte geben Sie einen Suchbegriff ein.", "Veuillez saisir un mot-clé.",
     "Inserisca una parola chiave.", "Please enter a keyword."),
    ("apps.message.noaccount", "Noch kein Konto? Erstellen Sie jetzt eines.",
     "Pas encore de compte? Créez-en un maintenant.", "Non ha ancora un conto? Lo crei ora.",
     "No account yet? Create one now."),
    ("apps.message.noerotic", "Inserate dieser Rubrik sind nur auf der Webseite zu sehen.",
     "Les annonces de cette rubrique ne sont visibles que sur le site web.",
     "Gli annunci di questa rubrica sono visibili solo sul sito web.",
     "Listings in this category can only be viewed on the website."),
    ("apps.message.nointernet", "Keine Internetverbindung. Bitte prüfen Sie Ihre Verbindung.",
     "Pas de connexion Internet. Veuillez vérifier votre connexion.",
     "Nessuna connessione Internet. Verifichi la Sua connessione.",
     "No internet connection. Please check your connection."),
    ("apps.message.otherfail", "Es ist ein Fehler aufgetreten. Bitte versuchen Sie es später erneut.",
     "Une erreur s'est produite. Veuillez réessayer plus tard.", "Si è verificato un errore. Riprovi più tardi.",
     "Something went wrong. Please try again later."),
    ("apps.message.savesearchsuccess", "Der Suchauftrag wurde gespeichert.", "L'alerte a été enregistrée.",
     "L'avviso di ricerca è stato salvato.", "The search has been saved."),
    ("apps.message.searchjobexists", "Diesen Suchauftrag haben Sie bereits gespeichert.",
     "Vous avez déjà enregistré cette alerte.", "Ha già salvato questo avviso di ricerca.",
     "You have already saved this search."),
    ("apps.message.selectcriteria", "Bitte wählen Sie mindestens ein Suchkriterium.",
     "Veuillez choisir au moins un critère de recherche.", "Scelga almeno un criterio di ricerca.",
     "Please choose at least one search criterion."),
    ("apps.message.sendfail", "Die Nachricht konnte nicht gesendet werden.", "Le message n'a pas pu être envoyé.",
     "Non è stato possibile inviare il messaggio.", "The message could not be sent."),
    ("apps.message.sendsuccess", "Die Nachricht wurde gesendet.", "Le message a été envoyé.",
     "Il messaggio è stato inviato.", "The message has been sent."),
    ("apps.message.servernotavailable", "Der Server ist zurzeit nicht erreichbar.",
     "Le serveur n'est pas joignable pour le moment.", "Il server non è raggiungibile al momento.",
     "The server is not available at the moment."),
    ("apps.message.sharingfailed", "Das Teilen ist fehlgeschlagen.", "Le partage a échoué.",
     "La condivisione non è riuscita.", "Sharing failed."),
    ("apps.message.sharingnotconfigured", "Auf diesem Gerät ist kein Konto für diesen Dienst eingerichtet.",
     "Aucun compte n'est configuré pour ce service sur cet appareil.",
     "Su questo dispositivo non è configurato alcun conto per questo servizio.",
     "No account is set up for this service on this device."),
    ("apps.message.sharingsuccess", "Erfolgreich geteilt.", "Partagé avec succès.", "Condiviso con successo.",
     "Shared successfully."),
    ("apps.message.signingin", "Anmeldung läuft …", "Connexion en cours …", "Accesso in corso …", "Logging in …"),
    ("apps.message.timeout", "Die Anfrage hat zu lange gedauert. Bitte versuchen Sie es erneut.",
     "La requête a pris trop de temps. Veuillez réessayer.", "La richiesta ha impiegato troppo tempo. Riprovi.",
     "The request took too long. Please try again."),
    ("apps.missingsearchjobname", "Bitte geben Sie dem Suchauftrag einen Namen.",
     "Veuillez donner un nom à l'alerte.", "Dia un nome all'avviso di ricerca.", "Please name your saved search."),
    ("apps.name", "Name", "Nom", "Nome", "Name"),
    ("apps.needlogin", "Melden Sie sich an, um diese Funktion zu nutzen.",
     "Connectez-vous pour utiliser cette fonction.", "Acceda per usare questa funzione.",
     "Log in to use this feature."),
    ("apps.needlogin.title", "Anmeldung erforderlich", "Connexion requise", "Accesso necessario", "Login required"),
    ("apps.noadvertwiththatid", "Es gibt kein Inserat mit dieser Nummer.", "Aucune annonce ne porte ce numéro.",
     "Non esiste alcun annuncio con questo numero.", "There is no listing with that number."),
    ("apps.nofavorites", "Keine Favoriten", "Aucun favori", "Nessun preferito", "No favourites"),
    ("apps.nofavorites.description", "Merken Sie sich Inserate mit dem Stern, um sie hier wiederzufinden.",
     "Ajoutez des annonces avec l'étoile pour les retrouver ici.",
     "Salvi gli annunci con la stella per ritrovarli qui.", "Mark listings with the star to find them here."),
    ("apps.noimageavailable", "Kein Bild vorhanden", "Aucune image disponible", "Nessuna immagine disponibile",
     "No image available"),
    ("apps.noresults.createsearchjob", "Keine Treffer – Suchauftrag erstellen?", "Aucun résultat – créer une alerte?",
     "Nessun risultato – creare un avviso di ricerca?", "No results – create a saved search?"),
    ("apps.noresults.createsearchjob.description",
     "Wir benachrichtigen Sie per E-Mail, sobald ein passendes Inserat erscheint.",
     "Nous vous avertissons par e-mail dès qu'une annonce correspondante paraît.",
     "La avvisiamo via e-mail non appena appare un annuncio corrispondente.",
     "We will e-mail you as soon as a matching listing appears."),
    ("apps.nosearchjobs", "Keine Suchaufträge", "Aucune alerte", "Nessun avviso di ricerca", "No saved searches"),
    ("apps.nosearchjobs.description", "Speichern Sie eine Suche, um über neue Inserate informiert zu werden.",
     "Enregistrez une recherche pour être informé des nouvelles annonces.",
     "Salvi una ricerca per essere informato sui nuovi annunci.",
     "Save a search to hear about new listings."),
    ("apps.password", "Passwort", "Mot de passe", "Password", "Password"),
    ("apps.price", "Preis", "Prix", "Prezzo", "Price"),
    ("apps.radius", "Umkreis", "Rayon", "Raggio", "Radius"),
    ("apps.rating", "Bewertung", "Évaluation", "Valutazione", "Rating"),
    ("apps.rating.description", "Wie zufrieden sind Sie mit der App?", "Êtes-vous satisfait de l'app?",
     "Quanto è soddisfatto dell'app?", "How satisfied are you with the app?"),
    ("apps.region", "Region", "Région", "Regione", "Region"),
    ("apps.registeredsince", "Mitglied seit", "Membre depuis", "Membro dal", "Member since"),
    ("apps.resetsearch", "Suche zurücksetzen", "Réinitialiser la recherche", "Reimposta la ricerca", "Reset search"),
    ("apps.resultpaging", "Inserate %s – %s", "Annonces %s – %s", "Annunci %s – %s", "Listings %s – %s"),
    ("apps.safety", "Sicherheit", "Sécurité", "Sicurezza", "Safety"),
    ("apps.search", "Suche", "Recherche", "Ricerca", "Search"),
    ("apps.search.term", "Was suchen Sie?", "Que cherchez-vous?", "Che cosa cerca?", "What are you looking for?"),
    ("apps.searchjobname", "Name des Suchauftrags", "Nom de l'alerte", "Nome dell'avviso di ricerca",
     "Name of the saved search"),
    ("apps.searchjobs", "Suchaufträge", "Alertes", "Avvisi di ricerca", "Saved searches"),
    ("apps.searchjobstatus", "E-Mail-Benachrichtigung", "Notification par e-mail", "Notifica via e-mail",
     "E-mail notification"),
    ("apps.searchkeyword", "Stichwort", "Mot-clé", "Parola chiave", "Keyword"),
    ("apps.seller", "Verkäufer", "Vendeur", "Venditore", "Seller"),
    ("apps.sellerconfirmcall", "Verkäufer anrufen", "Appeler le vendeur", "Chiamare il venditore", "Call seller"),
    ("apps.sellerconfirmcall.description", "Möchten Sie %s anrufen?", "Voulez-vous appeler le %s?",
     "Desidera chiamare il %s?", "Do you want to call %s?"),
    ("apps.sending", "Wird gesendet …", "Envoi en cours …", "Invio in corso …", "Sending …"),
    ("apps.share", "Teilen", "Partager", "Condividi", "Share"),
    ("apps.sorting", "Sortierung", "Tri", "Ordinamento", "Sort order"),
    ("apps.state", "Kanton", "Canton", "Cantone", "Canton"),
    ("apps.subcategories", "Unterrubriken", "Sous-rubriques", "Sottorubriche", "Subcategories"),
    ("apps.subcategory", "Unterrubrik", "Sous-rubrique", "Sottorubrica", "Subcategory"),
    ("apps.supiciouslisting", "Verdächtiges Inserat?", "Annonce suspecte?", "Annuncio sospetto?", "Suspicious listing?"),
    ("apps.tariff", "Preise", "Tarifs", "Tariffe", "Prices"),
    ("apps.to", "bis", "à", "a", "to"),
    ("apps.username", "Benutzername", "Nom d'utilisateur", "Nome utente", "User name"),
    ("apps.yourdata", "Ihre Angaben", "Vos données", "I Suoi dati", "Your details"),
    ("search.currentlocation", "Aktueller Standort", "Position actuelle", "Posizione attuale", "Current location"),
    ("search.location.noresult", "Kein Ort gefunden", "Aucun lieu trouvé", "Nessuna località trovata",
     "No place found"),
    ("search.ziporcity", "PLZ oder Ort", "NPA ou localité", "NPA o località", "Postcode or town"),
    # Sort options (keys named by the sort settings of the master database).
    ("apps.sort.relevance", "Relevanz", "Pertinence", "Pertinenza", "Relevance"),
    ("apps.sort.pricelow", "Preis aufsteigend", "Prix croissant", "Prezzo crescente", "Price: low to high"),
    ("apps.sort.pricehigh", "Preis absteigend", "Prix décroissant", "Prezzo decrescente", "Price: high to low"),
    ("apps.sort.oldest", "Älteste zuerst", "Les plus anciennes d'abord", "Prima i meno recenti", "Oldest first"),
    ("apps.sort.newest", "Neueste zuerst", "Les plus récentes d'abord", "Prima i più recenti", "Newest first"),
    ("apps.sort.mileagelow", "Kilometerstand aufsteigend", "Kilométrage croissant", "Chilometraggio crescente",
     "Mileage: low to high"),
    # Shown when the seller's language differs from the app's.
    ("apps.sellerlanguage.de", "Der Verkäufer spricht Deutsch.", "Le vendeur parle allemand.",
     "Il venditore parla tedesco.", "The seller speaks German."),
    ("apps.sellerlanguage.fr", "Der Verkäufer spricht Französisch.", "Le vendeur parle français.",
     "Il venditore parla francese.", "The seller speaks French."),
    ("apps.sellerlanguage.it", "Der Verkäufer spricht Italienisch.", "Le vendeur parle italien.",
     "Il venditore parla italiano.", "The seller speaks Italian."),
    ("apps.sellerlanguage.en", "Der Verkäufer spricht Englisch.", "Le vendeur parle anglais.",
     "Il venditore parla inglese.", None),  # never shown in English: the seller shares the app's language
    # The insertion form: a full disk, and an advert whose publication was cut short.
    ("apps.insertion.diskfull", "Der Speicher ist voll. Bitte schaffen Sie Platz und versuchen Sie es noch einmal.",
     "La mémoire est pleine. Veuillez libérer de la place et réessayer.",
     "La memoria è piena. Liberi dello spazio e riprovi.", "The disk is full. Please free some space and try again."),
    ("apps.insertion.unfinished", "Ein Inserat wurde nicht fertig veröffentlicht. Möchten Sie damit weitermachen?",
     "Une annonce n'a pas été entièrement publiée. Voulez-vous la reprendre ?",
     "Un annuncio non è stato pubblicato del tutto. Vuole riprenderlo?",
     "A listing was not completely published. Do you want to continue it?"),
    # The insertion form's picture picker: why a picture was not taken.
    ("apps.picture.truncated", "Das Bild ist unvollständig und kann nicht verwendet werden.",
     "L'image est incomplète et ne peut pas être utilisée.", "L'immagine è incompleta e non può essere usata.",
     "The picture is incomplete and cannot be used."),
    ("apps.picture.unreadable", "Diese Datei ist kein Bild, das verwendet werden kann.",
     "Ce fichier n'est pas une image utilisable.", "Questo file non è un'immagine utilizzabile.",
     "This file is not a picture that can be used."),
    ("apps.picture.notsaved", "Das Bild konnte nicht gespeichert werden. Ist der Speicher voll?",
     "L'image n'a pas pu être enregistrée. La mémoire est-elle pleine ?",
     "Non è stato possibile salvare l'immagine. La memoria è piena?",
     "The picture could not be saved. Is the disk full?"),
]

CANTONS = [
    ("ag", "Aargau", "Argovie", "Argovia", "Aargau"),
    ("ai", "Appenzell Innerrhoden", "Appenzell Rhodes-Intérieures", "Appenzello Interno",
     "Appenzell Inner Rhodes"),
    ("ar", "Appenzell Ausserrhoden", "Appenzell Rhodes-Extérieures", "Appenzello Esterno",
     "Appenzell Outer Rhodes"),
    ("be", "Bern", "Berne", "Berna", "Bern"),
    ("bl", "Basel-Landschaft", "Bâle-Campagne", "Basilea Campagna", "Basel-Landschaft"),
    ("bs", "Basel-Stadt", "Bâle-Ville", "Basilea Città", "Basel-Stadt"),
    ("fr", "Freiburg", "Fribourg", "Friburgo", "Fribourg"),
    ("ge", "Genf", "Genève", "Ginevra", "Geneva"),
    ("gl", "Glarus", "Glaris", "Glarona", "Glarus"),
    ("gr", "Graubünden", "Grisons", "Grigioni", "Graubünden"),
    ("ju", "Jura", "Jura", "Giura", "Jura"),
    ("lu", "Luzern", "Lucerne", "Lucerna", "Lucerne"),
    ("ne", "Neuenburg", "Neuchâtel", "Neuchâtel", "Neuchâtel"),
    ("nw", "Nidwalden", "Nidwald", "Nidvaldo", "Nidwalden"),
    ("ow", "Obwalden", "Obwald", "Obvaldo", "Obwalden"),
    ("sg", "St. Gallen", "Saint-Gall", "San Gallo", "St. Gallen"),
    ("sh", "Schaffhausen", "Schaffhouse", "Sciaffusa", "Schaffhausen"),
    ("so", "Solothurn", "Soleure", "Soletta", "Solothurn"),
    ("sz", "Schwyz", "Schwytz", "Svitto", "Schwyz"),
    ("tg", "Thurgau", "Thurgovie", "Turgovia", "Thurgau"),
    ("ti", "Tessin", "Tessin", "Ticino", "Ticino"),
    ("ur", "Uri", "Uri", "Uri", "Uri"),
    ("vd", "Waadt", "Vaud", "Vaud", "Vaud"),
    ("vs", "Wallis", "Valais", "Vallese", "Valais"),
    ("zg", "Zug", "Zoug", "Zugo", "Zug"),
    ("zh", "Zürich", "Zurich", "Zurigo", "Zurich"),
]

# Web pages: (link name, path). Phone pages live under "/m/". The report and safety pages take the
# advert id for "%s"; the member's own pages take the one-time log-in token.
LINKS = [
    ("conditions", "conditions"), ("createaccount", "account/register"),
    ("createlisting", "listings/new?token=%s"), ("faq", "faq"), ("home", ""), ("imprint", "imprint"),
    ("reportfraud", "listing/%s/report"), ("security", "safety"), ("showsecurityhint", "listing/%s/safety"),
    ("tariff", "prices"), ("viewaccountsettings", "account/settings?token=%s"),
    ("viewlistings", "account/listings?token=%s"),
]

# Extra rows: an HTML text, and a text that exists only in German.
EXTRA = [
    ("apps.about.html", {
        "de": "<p><b>Kivano</b> – der Schweizer Online-Marktplatz.</p>",
        "fr": "<p><b>Kivano</b> – la place de marché suisse en ligne.</p>",
        "it": "<p><b>Kivano</b> – il mercato online svizzero.</p>",
        "en": "<p><b>Kivano</b> – the Swiss online marketplace.</p>"}, True),
    ("apps.greeting.swissgerman", {"de": "Grüezi"}, False),
]


def q(value):
    if value is None:
        return "NULL"
    if isinstance(value, bool):
        return "1" if value else "0"
    if isinstance(value, int):
        return str(value)
    return "'" + value.replace("'", "''") + "'"


def all_texts():
    """[(key, {lang: text or None}, isHtml)] in resource-id order."""
    rows = []
    for key, de, fr, it, en in TEXTS:
        rows.append((key, {"de": de, "fr": fr, "it": it, "en": en}, False))
    for code, de, fr, it, en in CANTONS:
        rows.append((f"apps.canton.{code}", {"de": de, "fr": fr, "it": it, "en": en}, False))
    for name, path in LINKS:
        for device in ("phone", "tablet"):
            texts = {}
            for lang in LANGUAGES:
                prefix = f"{WEB}/{lang}/m" if device == "phone" else f"{WEB}/{lang}"
                texts[lang] = f"{prefix}/{path}" if path else f"{prefix}/"
            rows.append((f"apps.links.{name}.{device}", texts, False))
    # The password page has one address for both device families.
    rows.append(("apps.links.retrievepassword.tablet",
                 {lang: f"{WEB}/{lang}/account/password" for lang in LANGUAGES}, False))
    rows.append(("apps.links.iosapp", {lang: f"{WEB}/app" for lang in LANGUAGES}, False))
    rows.extend(EXTRA)
    return rows


SCHEMA = """\
CREATE TABLE VLResources (
  resourceId INTEGER PRIMARY KEY,
  resourceKey TEXT NOT NULL UNIQUE);

CREATE TABLE VLTextResources (
  id TEXT PRIMARY KEY,
  text TEXT,
  language TEXT NOT NULL,
  resourceId INTEGER NOT NULL REFERENCES VLResources(resourceId),
  isHtml INTEGER NOT NULL DEFAULT 0);
CREATE INDEX ix_VLTextResources_lang ON VLTextResources(language);
"""


def main():
    rows = all_texts()
    keys = [r[0] for r in rows]
    dupes = {k for k in keys if keys.count(k) > 1}
    if dupes:
        raise SystemExit(f"duplicate keys: {sorted(dupes)}")
    lines = [f"-- user_version: {USER_VERSION}",
             "-- Interface texts in German, French, Italian and English.",
             "-- Generated by tools/dbbuild/gen_texts.py; edit the script, not this file.",
             "", SCHEMA]
    for resource_id, (key, texts, is_html) in enumerate(rows, start=1):
        lines.append(f"INSERT INTO VLResources (resourceId, resourceKey) VALUES ({resource_id}, {q(key)});")
        for lang in LANGUAGES:
            if lang not in texts:
                continue
            lines.append("INSERT INTO VLTextResources (id, text, language, resourceId, isHtml) VALUES "
                         f"({q(f'{resource_id}.{lang}')}, {q(texts[lang])}, {q(lang)}, {resource_id}, {q(is_html)});")
    with open(OUT, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
    print(f"{len(rows)} keys written to {OUT}")


if __name__ == "__main__":
    main()
